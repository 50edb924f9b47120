#!/usr/bin/env bash
# Runs a command with the servers the integration tests talk to: a private PulseAudio server
# with a null sink and source, and a JACK server on its dummy driver. The command starts once
# both answer; VTN_SERVICES names the servers it has ("pulse jack"), so that a test which finds
# one of them missing fails instead of skipping. Both stop afterwards.
set -uo pipefail
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
export PULSE_RUNTIME_PATH=$runtime/pulse
export JACK_NO_AUDIO_RESERVATION=1
# JACK keeps its sockets under /dev/shm by server name, not under XDG_RUNTIME_DIR: a name of
# this run's own keeps two runs side by side from talking to one server.
export JACK_DEFAULT_SERVER=vtn-$$
pids=()
services=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

# Waits until the check answers (a busy machine may take seconds); ends the run with the
# server's log when the server ends or has not answered within 60 s.
answers() {  # name, log, pid, check...
  local name=$1 log=$2 pid=$3
  shift 3
  for ((i = 0; i < 600; i++)); do
    if "$@" >/dev/null 2>&1; then
      services+=("$name")
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "tests/with-services.sh: the $name server did not answer; its log:" >&2
  tail -20 "$log" >&2
  exit 1
}

if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false \
    -L "module-native-protocol-unix" -L "module-null-sink sink_name=vtn_null" \
    -L "module-null-source source_name=vtn_mic" \
    >"$runtime/pulse.log" 2>&1 &
  pids+=($!)
  # Asked at its own socket, so that no other server is started in its place.
  answers pulse "$runtime/pulse.log" "$!" \
    pactl --server="unix:$PULSE_RUNTIME_PATH/native" list short sinks
else
  echo "tests/with-services.sh: no pulseaudio; its tests skip" >&2
fi
if command -v jackd >/dev/null; then
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 >"$runtime/jack.log" 2>&1 &
  pids+=($!)
  answers jack "$runtime/jack.log" "$!" env JACK_NO_START_SERVER=1 jack_lsp
else
  echo "tests/with-services.sh: no jackd; its tests skip" >&2
fi
export VTN_SERVICES="${services[*]}"
"$@"
