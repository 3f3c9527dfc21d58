#!/usr/bin/env bash
# Sourced by the test scripts: starts a private X display (Xvfb) and a private
# PulseAudio server with a null output, and stops both when the shell exits.
# Exports DISPLAY, XDG_RUNTIME_DIR, PULSE_SERVER and NOLVA_TEST_SINK.

nolva_services_dir=$(mktemp -d /tmp/nolva-test.XXXXXX)
chmod 700 "$nolva_services_dir"
export XDG_RUNTIME_DIR="$nolva_services_dir"
nolva_pids=()

nolva_stop_services() {
  # Stopping decides nothing about the tests: the script keeps the status it
  # ended with, whatever fails here.
  set +e
  local pulse_pid=""
  [ -r "$nolva_services_dir/pulse/pid" ] && pulse_pid=$(cat "$nolva_services_dir/pulse/pid")
  if command -v pulseaudio >/dev/null 2>&1; then
    HOME="$nolva_services_dir" pulseaudio --kill >/dev/null 2>&1
  fi
  for pid in "${nolva_pids[@]}"; do kill "$pid" >/dev/null 2>&1; done
  for pid in "${nolva_pids[@]}"; do wait "$pid" 2>/dev/null; done
  # The sound server is a daemon, no child to wait for, and goes on writing
  # its files for a moment after it is told to stop: the folder is removed
  # once it has gone.
  if [ -n "$pulse_pid" ]; then
    for _ in $(seq 100); do kill -0 "$pulse_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pulse_pid" 2>/dev/null && kill -KILL "$pulse_pid" 2>/dev/null
  fi
  rm -rf "$nolva_services_dir"
}
trap nolva_stop_services EXIT
# A test run stopped by Ctrl+C or a kill stops its servers too, instead of
# leaving them running with their folder.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# X display. Xvfb takes the first free display number itself and writes it
# once it accepts connections: a test started at the same moment (here or by
# another user of the machine) can never get the same display, and nothing
# waits a guessed time for the server to come up. An Xvfb that fails to start
# closes the pipe without a number and leaves DISPLAY as it was.
if command -v Xvfb >/dev/null 2>&1; then
  mkfifo "$nolva_services_dir/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$nolva_services_dir/xvfb.display" \
    >"$nolva_services_dir/xvfb.log" 2>&1 &
  nolva_pids+=($!)
  if read -r nolva_display <"$nolva_services_dir/xvfb.display" && [ -n "$nolva_display" ]; then
    export DISPLAY=":$nolva_display"
  else
    echo "Xvfb did not start: $(tail -n 3 "$nolva_services_dir/xvfb.log")" >&2
  fi
fi

# Sound server with a null sink whose monitor the tests record from.
if command -v pulseaudio >/dev/null 2>&1; then
  HOME="$nolva_services_dir" pulseaudio -D -n --exit-idle-time=-1 --disallow-exit \
    --log-target="file:$nolva_services_dir/pulse.log" \
    -L "module-native-protocol-unix" \
    -L "module-null-sink sink_name=nolvasink rate=11025 channels=1 format=s16le norewinds=1" \
    >/dev/null 2>&1 || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  if pactl info >/dev/null 2>&1; then
    pactl set-default-sink nolvasink >/dev/null 2>&1 || true
    export PULSE_SERVER="unix:$nolva_services_dir/pulse/native"
    export NOLVA_TEST_SINK=nolvasink
  fi
fi
