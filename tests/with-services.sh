#!/usr/bin/env bash
# Runs a command with the servers the integration tests talk to: a private PulseAudio server
# with a null sink and source, and a JACK server on its dummy driver. Both stop afterwards.
set -uo pipefail
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
export PULSE_RUNTIME_PATH=$runtime/pulse
export JACK_NO_AUDIO_RESERVATION=1
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false \
    -L "module-native-protocol-unix" -L "module-null-sink sink_name=vtn_null" \
    -L "module-null-source source_name=vtn_mic" \
    >"$runtime/pulse.log" 2>&1 &
  pids+=($!)
fi
if command -v jackd >/dev/null; then
  jackd --no-realtime -d dummy -r 44100 >"$runtime/jack.log" 2>&1 &
  pids+=($!)
fi
sleep 1
"$@"
