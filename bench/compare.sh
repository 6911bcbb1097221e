#!/usr/bin/env bash
# Speed of a whole-song render to a WAV file, side by side: quavel-play through the program's
# whole path (timer interrupts, output step, emulated DAC) against xmp and openmpt123, on the
# same modules at the same rate, mono.
#   bench/compare.sh [BUILD_DIR] [RUNS]
# Each program renders each module RUNS times (default 5); the best wall time counts. Only
# modules whose song ends are used (a looping song would render for the player's whole cap).
set -euo pipefail
build=${1:-build}
runs=${2:-5}
play=$build/tools/quavel-play/quavel-play
[ -x "$play" ] || { echo "no $play; build first" >&2; exit 2; }
for p in xmp openmpt123; do command -v $p >/dev/null || { echo "$p is not installed" >&2; exit 2; }; done
dirs=(/usr/share/games/freedroid/sound /usr/share/games/circuslinux/data/music)
# Files go to memory where it can, so that the disk does not time the programs.
if [ -d /dev/shm ]; then tmp=$(mktemp -d -p /dev/shm); else tmp=$(mktemp -d); fi
trap 'rm -rf "$tmp"' EXIT

best() {  # best wall time in seconds of RUNS runs of the command
  # The clock is bash's own (no process is started to read it), so a run of a few
  # milliseconds is not timed together with the starting of a clock program.
  local b=1e9 t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    t1=$EPOCHREALTIME
    b=$(echo "$t0 $t1 $b" | awk '{d = $2 - $1; print (d < $3) ? d : $3}')
  done
  echo "$b"
}

printf '%-34s %8s %9s %9s %9s %8s %8s\n' module song_s quavel_s xmp_s mpt_s xmp/q mpt/q
tq=0 tx=0 to=0
for d in "${dirs[@]}"; do
  for f in "$d"/*.mod; do
    [ -f "$f" ] || continue
    len=$("$play" "$f" --device 2 --rate-level 7 --length | tail -1)
    case "$len" in "length: "*" s, "*) ;; *) continue ;; esac
    secs=$(echo "$len" | awk '{print $2}')
    awk -v s="$secs" 'BEGIN { exit !(s > 1) }' || continue
    cp "$f" "$tmp/m.mod"
    q=$(best "$play" "$tmp/m.mod" --device 2 --rate-level 7 --until-end --wav "$tmp/q.wav")
    x=$(best xmp -f 45874 -m -i nearest -b 8 -o "$tmp/x.wav" "$tmp/m.mod")
    o=$(best openmpt123 --render --force --quiet --samplerate 45874 --channels 1 --filter 1 "$tmp/m.mod")
    printf '%-34s %8.1f %9.4f %9.4f %9.4f %8.2f %8.2f\n' "$(basename "$f")" "$secs" "$q" "$x" "$o" \
      "$(echo "$x $q" | awk '{print $1 / $2}')" "$(echo "$o $q" | awk '{print $1 / $2}')"
    tq=$(echo "$tq $q" | awk '{print $1 + $2}')
    tx=$(echo "$tx $x" | awk '{print $1 + $2}')
    to=$(echo "$to $o" | awk '{print $1 + $2}')
  done
done
printf '%-34s %8s %9.4f %9.4f %9.4f %8.2f %8.2f\n' total "" "$tq" "$tx" "$to" \
  "$(echo "$tx $tq" | awk '{print $1 / $2}')" "$(echo "$to $tq" | awk '{print $1 / $2}')"
faster=$(echo "$tx $to" | awk '{print ($1 < $2) ? $1 : $2}')
echo "quavel-play against the faster of xmp and openmpt123: $(echo "$faster $tq" | awk '{printf "%.2f", $1 / $2}') times as fast"
