#!/usr/bin/env bash
# Speed of rendering songs to WAV files, side by side: quavel-play through the program's whole
# path (timer interrupts, output step, emulated DAC) against xmp and openmpt123, on the same
# modules at the same rate (45874 Hz, mono, the DacLpt1 device's), in one run.
#   bench/compare.sh [BUILD_DIR] [RUNS]
# First each module alone (one process each, the best of RUNS), then the whole corpus at once,
# as a user converts a folder: each program given every module in one command (quavel-play
# writes a WAV a module and renders them side by side on the host's cores; xmp writes them
# one after the other into one WAV; openmpt123 a WAV a module). The programs take turns run
# by run, RUNS runs each, and the median wall time and CPU time (user + system) count. Every
# output is removed before the run that writes it, so no run pays for truncating an old
# file. The modules are those whose length quavel-play --length measures (a song that ends).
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

# Wall and CPU seconds of one run of the command ("WALL CPU"), by bash's own clock and its
# children's times (no clock program is started and timed with it).
timed() {
  local TIMEFORMAT='%6R %6U %6S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  echo "$t" | awk '{printf "%.6f %.6f\n", $1, $2 + $3}'
}
best() { # best wall time of RUNS runs
  local b=1e9 w
  for ((i = 0; i < runs; i++)); do
    w=$(timed "$@" | cut -d' ' -f1)
    b=$(echo "$w $b" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  echo "$b"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

mkdir -p "$tmp/in" "$tmp/q"
printf '%-34s %8s %9s %9s %9s %8s %8s\n' module song_s quavel_s xmp_s mpt_s xmp/q mpt/q
tq=0 tx=0 to=0 total_s=0
for d in "${dirs[@]}"; do
  for f in "$d"/*.mod; do
    [ -f "$f" ] || continue
    # A module the player refuses, or whose song does not end, is left out.
    len=$("$play" "$f" --device 2 --rate-level 7 --length 2>/dev/null | tail -1) || continue
    case "$len" in "length: "*" s, "*) ;; *) continue ;; esac
    secs=$(echo "$len" | awk '{print $2}')
    awk -v s="$secs" 'BEGIN { exit !(s > 1) }' || continue
    cp "$f" "$tmp/in/"
    cp "$f" "$tmp/m.mod"
    q=$(best "$play" "$tmp/m.mod" --device 2 --rate-level 7 --until-end --wav "$tmp/q.wav")
    x=$(best xmp -f 45874 -m -i nearest -b 8 -o "$tmp/x.wav" "$tmp/m.mod")
    o=$(best openmpt123 --render --force --quiet --samplerate 45874 --channels 1 --filter 1 "$tmp/m.mod")
    printf '%-34s %8.1f %9.4f %9.4f %9.4f %8.2f %8.2f\n' "$(basename "$f")" "$secs" "$q" "$x" "$o" \
      "$(echo "$x $q" | awk '{print $1 / $2}')" "$(echo "$o $q" | awk '{print $1 / $2}')"
    tq=$(echo "$tq $q" | awk '{print $1 + $2}')
    tx=$(echo "$tx $x" | awk '{print $1 + $2}')
    to=$(echo "$to $o" | awk '{print $1 + $2}')
    total_s=$(echo "$total_s $secs" | awk '{print $1 + $2}')
  done
done
printf '%-34s %8.1f %9.4f %9.4f %9.4f %8.2f %8.2f\n' "each alone, summed" "$total_s" "$tq" "$tx" "$to" \
  "$(echo "$tx $tq" | awk '{print $1 / $2}')" "$(echo "$to $tq" | awk '{print $1 / $2}')"

# The whole corpus in one command each, taking turns.
mods=("$tmp"/in/*.mod)
run_quavel() {
  rm -f "$tmp"/q/*.wav
  timed "$play" "${mods[@]}" --device 2 --rate-level 7 --wav "$tmp/q/%n.wav"
}
run_xmp() {
  rm -f "$tmp/x.wav"
  timed xmp -f 45874 -m -i nearest -b 8 -o "$tmp/x.wav" "${mods[@]}"
}
run_mpt() {
  rm -f "$tmp"/in/*.wav
  timed openmpt123 --render --force --quiet --samplerate 45874 --channels 1 --filter 1 "${mods[@]}"
}
: >"$tmp/q.t"
: >"$tmp/x.t"
: >"$tmp/o.t"
run_quavel >/dev/null # a first run of each warms the caches
run_xmp >/dev/null
run_mpt >/dev/null
for ((r = 0; r < runs; r++)); do
  run_quavel >>"$tmp/q.t"
  run_xmp >>"$tmp/x.t"
  run_mpt >>"$tmp/o.t"
done
col() { cut -d' ' -f"$1" "$2" | median; }
qw=$(col 1 "$tmp/q.t") qc=$(col 2 "$tmp/q.t")
xw=$(col 1 "$tmp/x.t") xc=$(col 2 "$tmp/x.t")
ow=$(col 1 "$tmp/o.t") oc=$(col 2 "$tmp/o.t")
echo
echo "whole corpus (${#mods[@]} modules, $total_s s of music), median of $runs runs each:"
printf '  %-12s wall %8.4f s  cpu %8.4f s\n' quavel-play "$qw" "$qc" xmp "$xw" "$xc" openmpt123 "$ow" "$oc"
fw=$(echo "$xw $ow" | awk '{print ($1 < $2) ? $1 : $2}')
fc=$(echo "$xc $oc" | awk '{print ($1 < $2) ? $1 : $2}')
echo "quavel-play against the faster of xmp and openmpt123, whole corpus: $(echo "$fw $qw" |
  awk '{printf "%.1f", $1 / $2}') times as fast (wall), $(echo "$fc $qc" | awk '{printf "%.1f", $1 / $2}') times (cpu)"
echo "each module alone, summed: $(echo "$tx $to $tq" | awk '{f = ($1 < $2) ? $1 : $2; printf "%.2f", f / $3}') times as fast"
