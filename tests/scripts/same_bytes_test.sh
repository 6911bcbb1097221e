#!/usr/bin/env bash
# scripts/same-bytes must fail when the outputs differ from the reference: a reference with one
# output's hash changed, one with an output missing and one with an output too many each make
# `check` exit 1 and name the output; a reference it cannot read exits 2.
#   tests/scripts/same_bytes_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=${1:?source dir} build=${2:?build dir}
script=$src/scripts/same-bytes
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

"$script" digest --show "$build" > "$tmp/good.txt" || { echo "digest failed"; exit 1; }
[ "$(wc -l < "$tmp/good.txt")" = 2 ] || { echo "the show's digest is not two lines"; cat "$tmp/good.txt"; exit 1; }

# A hash with its first digit changed, the frame trace's line left out, a line added.
awk '$2 == "show/wav" { $1 = (substr($1, 1, 1) == "0" ? "1" : "0") substr($1, 2) } { print }' \
  "$tmp/good.txt" > "$tmp/changed.txt"
grep -v ' show/frame-trace$' "$tmp/good.txt" > "$tmp/missing.txt"
{ cat "$tmp/good.txt"; echo "0000 show/extra"; } > "$tmp/extra.txt"

expect() {  # expect CODE NAME REFERENCE WORD: check exits CODE and its message holds WORD
  local want=$1 name=$2 ref=$3 word=$4 out rc
  out=$("$script" check --show "$build" "$ref" 2>&1)
  rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, want $want"; echo "$out"; fail=1
  elif ! grep -q -- "$word" <<<"$out"; then
    echo "FAIL $name: the message does not name $word"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}
expect 0 "the same outputs" "$tmp/good.txt" "the same as"
expect 1 "one hash changed" "$tmp/changed.txt" "show/wav"
expect 1 "an output missing from the reference" "$tmp/missing.txt" "show/frame-trace"
expect 1 "an output the reference has and the run not" "$tmp/extra.txt" "show/extra"
expect 2 "no reference" "$tmp/none.txt" "cannot read"
exit $fail
