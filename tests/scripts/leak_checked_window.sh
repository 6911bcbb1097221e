#!/bin/sh
# Runs a window test (and the programs it starts) under the leak checker. The system libraries'
# own leaks at exit are suppressed by library (tests/lsan-system.supp). Mesa's software GL
# driver ($1), which SDL's renderer loads and unloads again before the leak report, is
# preloaded so that it stays mapped: what it still holds at exit is then reachable from it
# instead of an unnamed module's, and a leak of the program's own still fails the test.
# Usage: leak_checked_window.sh DRIVER TEST [ARGS...]
set -eu
driver=$1
shift
here=$(cd "$(dirname "$0")/.." && pwd)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
LSAN_OPTIONS=suppressions=$here/lsan-system.supp:print_suppressions=0
LD_PRELOAD=$driver${LD_PRELOAD:+:$LD_PRELOAD}
export ASAN_OPTIONS LSAN_OPTIONS LD_PRELOAD
exec "$@"
