#!/usr/bin/env bash
# Speed of a whole recorded show: virtual seconds of the show per wall second, with the
# README's long key script, in three forms: no output but the frames the card scans, a frame
# trace, and a PNG every 70th retrace (one a second). The median of RUNS runs counts.
#   bench/show-speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
record=$build/tools/quavel-record/quavel-record
[ -x "$record" ] || { echo "no $record; build first" >&2; exit 2; }
keys="1s Enter;6s 5;90s F2;110s Escape;190s Escape"
if [ -d /dev/shm ]; then tmp=$(mktemp -d -p /dev/shm); else tmp=$(mktemp -d); fi
trap 'rm -rf "$tmp"' EXIT

# The show's own length, from the recorder's last line ("... after 191.834 s").
show=$("$record" --data "$build/data" --key "$keys" 2>&1 | tail -1 | awk '{print $(NF-1)}')

median() {  # median wall time in seconds of RUNS runs of the command
  local t0 t1 times=()
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    t1=$EPOCHREALTIME
    times+=("$(echo "$t0 $t1" | awk '{print $2 - $1}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

printf 'show: %s s of virtual time, %d runs each\n' "$show" "$runs"
printf '%-14s %9s %12s\n' form wall_s realtime_x
for form in frames trace png; do
  args=()
  case $form in
    trace) args=(--frame-trace "$tmp/frames.txt") ;;
    png) rm -rf "$tmp/png"; args=(--png "$tmp/png" --png-every 70) ;;
  esac
  w=$(median "$record" --data "$build/data" --key "$keys" "${args[@]}")
  printf '%-14s %9.3f %12.1f\n' "$form" "$w" "$(echo "$show $w" | awk '{print $1 / $2}')"
done
