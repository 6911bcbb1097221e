#!/usr/bin/env bash
# scripts/failure-table must see each kind of fault: it runs here on a stand-in recorder that
# behaves one way for every row (ends well, ends with the one line naming the broken file, or
# crashes, hangs, reports a sanitizer error, prints two lines, names another file), and the
# table must exit 0 for the first two and 1, naming the fault, for each of the others.
#   tests/scripts/failure_table_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=${1:?source dir} build=${2:?build dir}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fake=$tmp/build
mkdir -p "$fake/tools/quavel-record" "$fake/data"
cp "$build"/data/quavel.0[0-3][0-9] "$fake/data/"

# The stand-in: finds the file the table broke (missing or not as built) and acts as
# FAKE_MODE says.
cat > "$fake/tools/quavel-record/quavel-record" <<'FAKE'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = --data ] && data=$2; shift; done
for f in "$FAKE_ORIG"/quavel.0*; do
  n=$(basename "$f")
  cmp -s "$f" "$data/$n" || { broken=$n; break; }
done
case "$FAKE_MODE" in
  fine) exit 0 ;;
  one-line) echo "$broken: not a picture that can be shown" >&2; exit 1 ;;
  crash) kill -SEGV $$ ;;
  hang) sleep 30 ;;
  sanitizer) echo "x.cpp:1:2: runtime error: signed integer overflow" >&2; exit 0 ;;
  two-lines) printf '%s: bad\nand more\n' "$broken" >&2; exit 1 ;;
  other-file) echo "quavel.099: missing" >&2; exit 1 ;;
esac
FAKE
chmod +x "$fake/tools/quavel-record/quavel-record"
export FAKE_ORIG=$build/data

fail=0
# mode, the table's exit code, and how each row's message starts ('-': no row marked).
for row in "fine 0 -" "one-line 0 -" "crash 1 CRASH" "hang 1 HANG" "sanitizer 1 SANITIZER REPORT" \
           "two-lines 1 NOT ONE LINE" "other-file 1 NAMES ANOTHER FILE"; do
  read -r mode want word <<<"$row"
  out=$(FAKE_MODE=$mode python3 "$src/scripts/failure-table" --short --build "$fake" --jobs 8 \
        --wall 3 2>/dev/null)
  rc=$?
  rows=$(grep -c '^| quavel' <<<"$out")
  if [ "$rc" != "$want" ]; then
    echo "FAIL $mode: exit $rc, want $want"; fail=1
  elif [ "$rows" != 24 ]; then
    echo "FAIL $mode: $rows rows, want 24"; fail=1
  elif [ "$word" != - ] && [ "$(grep -c "\*\*$word" <<<"$out")" != 24 ]; then
    echo "FAIL $mode: not every row says $word"; echo "$out" | head -5; fail=1
  elif [ "$word" = - ] && grep -q '\*\*' <<<"$out"; then
    echo "FAIL $mode: a row is marked as a fault"; echo "$out" | grep '\*\*' | head -3; fail=1
  else
    echo "ok   $mode"
  fi
done
exit $fail
