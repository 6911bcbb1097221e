#!/usr/bin/env bash
# scripts/check-layers must fail on each kind of break it names, and only on a break: on the
# build's own dependency lists (ninja -t deps), one header planted at a time into one
# object's list (a program layer reaching a layer above or beside it, a machine header, a
# device reaching the machine, a scene reaching the whole program, a test reaching a layer its
# program does not link), the check exits 1 and prints one line naming the source file and
# what it reached; a layer reaching one below it is no break.
#   tests/scripts/check_layers_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$(cd "${1:?source dir}" && pwd)
build=${2:?build dir}
script=$src/scripts/check-layers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ninja -C "$build" -t deps > "$tmp/deps" || { echo "FAIL: no dependency lists in $build"; exit 1; }
fail=0

# expect CODE NAME OBJECT HEADER WORD: with HEADER (under src/) added to OBJECT's list, the
# check exits CODE; on a break it prints exactly one line, naming the source and WORD.
expect() {
  local want=$1 name=$2 obj=$3 header=$4 word=$5 out rc source
  if [ -n "$obj" ]; then
    grep -q "^$obj: " "$tmp/deps" || { echo "FAIL $name: no $obj in the build"; fail=1; return; }
    # after the object's first dependency, which is its source
    awk -v o="$obj: " -v h="    $src/src/$header" \
      'index($0, o) == 1 { print; getline; print; print h; next } { print }' "$tmp/deps" \
      > "$tmp/planted"
  else
    cp "$tmp/deps" "$tmp/planted"
  fi
  out=$("$script" --deps "$tmp/planted" 2>&1)
  rc=$?
  source=$(sed -E 's|^(src\|tests)/CMakeFiles/quavel_(test_)?[a-z_]+\.dir/|\1/|; s|\.o$||' <<<"$obj")
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, want $want"; echo "$out"; fail=1
  elif [ "$want" = 1 ] && [ "$(wc -l <<<"$out")" != 1 ]; then
    echo "FAIL $name: not one line"; echo "$out"; fail=1
  elif [ "$want" = 1 ] && ! grep -q -F -- "$source: " <<<"$out"; then
    echo "FAIL $name: the line does not name $source"; echo "$out"; fail=1
  elif ! grep -q -F -- "$word" <<<"$out"; then
    echo "FAIL $name: the message does not hold $word"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}
o=src/CMakeFiles
expect 0 "the tree as it is" "" "" "reach no device"
expect 0 "a layer reaching one below it" $o/quavel_show.dir/show/finale.cpp.o gfx/graphics.h \
  "reach no device"
expect 1 "a layer reaching one above it" $o/quavel_gfx.dir/gfx/text.cpp.o show/quavel.h \
  "src/show/quavel.h, which is not below gfx/"
expect 1 "a layer reaching one beside it" $o/quavel_sound.dir/sound/output.cpp.o gfx/graphics.h \
  "src/gfx/graphics.h, which is not below sound/"
expect 1 "a machine header" $o/quavel_player.dir/player/mixer.cpp.o \
  platform/private/platform/sound_card.h "the machine's header src/platform/private/platform/sound_card.h"
expect 1 "a device reaching the machine" $o/quavel_platform.dir/platform/pit.cpp.o \
  platform/private/platform/machine.h "only through platform/bus.h"
expect 1 "a scene reaching the whole program" $o/quavel_show.dir/show/wide_pan.cpp.o show/quavel.h \
  "not the whole program"
expect 1 "a test reaching a layer it does not link" \
  tests/CMakeFiles/quavel_test_gfx.dir/gfx/text_test.cpp.o show/quavel.h "which the gfx tests do not link"
exit $fail
