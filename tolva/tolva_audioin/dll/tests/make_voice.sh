#!/bin/sh
# Makes the spoken capture input: espeak-ng speech as 44100 Hz 16-bit stereo PCM.
set -e
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -s 150 -w "$tmp/voice.wav" "The colours follow the voice, one note after another."
sox "$tmp/voice.wav" -r 44100 -c 2 -b 16 -e signed-integer "$out"
