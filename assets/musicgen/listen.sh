#!/bin/sh
# Renders every built module through quavel-play (Sound Blaster 16, rate level 7) to a WAV,
# draws a spectrogram of each with sox, and sets the player's length beside openmpt123's.
#   assets/musicgen/listen.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a build folder (its data/ holds the modules, tools/ the players).
set -e
build=${1:?build folder}
out=${2:?output folder}
mkdir -p "$out"
play="$build/tools/quavel-play/quavel-play"
for n in 004 005 006 007 008 009 010 011 012 013 014 015; do
  f="$build/data/quavel.$n"
  len=$("$play" "$f" --device 6 --rate-level 7 --length | sed -n 's/^length: //p')
  case "$len" in
    loops*) "$play" "$f" --device 6 --rate-level 7 --seconds 200 --wav "$out/$n.wav" ;;
    *) "$play" "$f" --device 6 --rate-level 7 --until-end --wav "$out/$n.wav" ;;
  esac
  mpt=$(openmpt123 --info "$f" 2>/dev/null | sed -n 's/^Duration\.*: //p')
  title=$(openmpt123 --info "$f" 2>/dev/null | sed -n 's/^Title\.*: //p')
  echo "quavel.$n  $title  player: $len  openmpt123: $mpt"
  sox "$out/$n.wav" -n remix - spectrogram -x 1400 -y 360 -z 90 -t "quavel.$n $title" \
    -o "$out/$n.png"
  sox "$out/$n.wav" -n stat 2>&1 | grep -E "Maximum amplitude|RMS     amplitude" | tr '\n' ' '
  echo
done
