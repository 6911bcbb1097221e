#!/usr/bin/env bash
# scripts/check-layers must fail on each kind of break it names, and only on a break: on a copy
# of the tree, one line planted at a time (a program layer including a layer above it, a device
# header, naming a device type; a test including a layer its program does not link), the check
# exits 1 and prints one line naming the file, its line number and the include or the type; a
# device type named in a comment, or a layer including one below it, is no break.
#   tests/scripts/check_layers_test.sh SOURCE_DIR
set -uo pipefail
src=${1:?source dir}
script=$src/scripts/check-layers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# expect CODE NAME FILE LINE WORD: with LINE appended to FILE (in a fresh copy), the check
# exits CODE; on a break it prints exactly one line, naming FILE:N and WORD.
expect() {
  local want=$1 name=$2 file=$3 line=$4 word=$5 out rc n
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree"
  cp -r "$src/src" "$src/tests" "$tmp/tree/"
  echo "$line" >> "$tmp/tree/$file"
  n=$(wc -l < "$tmp/tree/$file")
  out=$("$script" "$tmp/tree" 2>&1)
  rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, want $want"; echo "$out"; fail=1
  elif [ "$want" = 1 ] && [ "$(wc -l <<<"$out")" != 1 ]; then
    echo "FAIL $name: not one line"; echo "$out"; fail=1
  elif [ "$want" = 1 ] && ! grep -q -F -- "$file:$n: " <<<"$out"; then
    echo "FAIL $name: the line does not name $file:$n"; echo "$out"; fail=1
  elif ! grep -q -F -- "$word" <<<"$out"; then
    echo "FAIL $name: the message does not hold $word"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}
expect 0 "the tree as it is" src/gfx/text.cpp "" "see no device"
expect 0 "a layer including one below it" src/show/finale.cpp '#include "gfx/graphics.h"' "see no device"
expect 0 "a device type in a comment" src/sys/files.cpp '// not a platform::Machine here' "see no device"
expect 1 "a layer including one above it" src/gfx/text.cpp '#include "show/quavel.h"' "show/quavel.h, which is not below gfx/"
expect 1 "a layer including one beside it" src/sound/output.cpp '#include "gfx/graphics.h"' "gfx/graphics.h, which is not below sound/"
expect 1 "a device header" src/player/mixer.cpp '#include "platform/sound_card.h"' "device header platform/sound_card.h"
expect 1 "a device type named" src/sys/files.cpp 'static platform::Machine* unused_machine = nullptr;' "names a device type"
expect 1 "a test including a layer it does not link" tests/gfx/text_test.cpp '#include "show/quavel.h"' "which the gfx tests do not link"
exit $fail
