#!/usr/bin/env bash
# Sourced by the test scripts: starts a private X display (Xvfb) and a private
# PulseAudio server with a null output, and stops both when the shell exits.
# Exports DISPLAY, XDG_RUNTIME_DIR, PULSE_SERVER and NOLVA_TEST_SINK.

nolva_services_dir=$(mktemp -d /tmp/nolva-test.XXXXXX)
chmod 700 "$nolva_services_dir"
export XDG_RUNTIME_DIR="$nolva_services_dir"
nolva_pids=()

nolva_stop_services() {
  if command -v pulseaudio >/dev/null 2>&1; then
    HOME="$nolva_services_dir" pulseaudio --kill >/dev/null 2>&1 || true
  fi
  for pid in "${nolva_pids[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
  rm -rf "$nolva_services_dir"
}
trap nolva_stop_services EXIT

# X display.
if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >"$nolva_services_dir/xvfb.log" 2>&1 &
      nolva_pids+=($!)
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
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
