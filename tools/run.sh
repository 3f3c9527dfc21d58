#!/usr/bin/env bash
# `make run`: the windowed program when there is a display, else a headless
# demonstration with the runner.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/bin/nolva" ]; then
  exec "$build/bin/nolva"
fi
echo "No display: running a headless demonstration of the simulation." >&2
exec "$build/bin/nolva-sim" -e 'multiple 5000' -e summary
