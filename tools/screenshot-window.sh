#!/usr/bin/env bash
# Looks at a real document window: starts a private X display (and sound
# server), opens the window demo after some games, takes a screenshot, clicks
# a vowel of the bottom-right plot and takes another one with its dialog open.
# Fails when the dialog does not show the vowel that lies under the click.
#
#   tools/screenshot-window.sh [build-dir] [output-dir] [games]
#
# Writes window.png, dialog.png, expect.txt (what the dialog must show) and
# shown.txt (what it showed) into the output directory (default
# /tmp/nolva-window). NOLVA_WINDOW_DEMO names an already built demo program;
# NOLVA_WINDOW_WAIT is how many seconds all waits together may take (90).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
out=${2:-/tmp/nolva-window}
games=${3:-300}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.png "$out"/*.txt

demo=${NOLVA_WINDOW_DEMO:-}
if [ -z "$demo" ]; then
  cmake --build "$build" --target nolva-window-demo >/dev/null
  demo="$build/bin/nolva-window-demo"
fi
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing" >&2; exit 77; }
done

# shellcheck source=test-services.sh
source "$here/test-services.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display" >&2; exit 77; }

QT_QPA_PLATFORM=xcb "$demo" --games "$games" >"$out/demo.out" 2>"$out/demo.err" &
demo_pid=$!
nolva_pids+=("$demo_pid")

# Each step waits for what it needs (a window shown, a line of the demo),
# however long a loaded machine takes; a demo that has ended, or a limit far
# beyond any normal wait, is a failure with what the demo said.
deadline=$((SECONDS + ${NOLVA_WINDOW_WAIT:-90}))
give_up() {
  echo "$1" >&2
  cat "$out/demo.err" >&2
  kill "$demo_pid" 2>/dev/null || true
  exit 1
}
still_running() {
  kill -0 "$demo_pid" 2>/dev/null || give_up "the window demo ended while waiting for: $1"
  [ "$SECONDS" -lt "$deadline" ] || give_up "waited ${NOLVA_WINDOW_WAIT:-90} s in vain for: $1"
  sleep 0.1
}
wait_for_window() {
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do still_running "window '$1'"; done
}
wait_for_line() {
  until grep -q "^$1" "$out/demo.out"; do still_running "line '$1' from the demo"; done
}

wait_for_window 'Nolva window demo'
wait_for_line click
import -window root -crop 820x560+0+0 "$out/window.png"

status=0
read -r _ x y < <(grep '^click' "$out/demo.out")
if [ "$x" = none ]; then
  echo "no vowel to click" >&2
  status=1
else
  grep '^expect' "$out/demo.out" | sed 's/^expect //' >"$out/expect.txt"
  xdotool mousemove "$x" "$y" click 1
  wait_for_line shown
  wait_for_window 'Phoneme Information'
  import -window root -crop 820x560+0+0 "$out/dialog.png"
  grep '^shown' "$out/demo.out" | sed 's/^shown //' >"$out/shown.txt"
  if ! diff -u "$out/expect.txt" "$out/shown.txt"; then
    echo "the dialog did not show the vowel under the click" >&2
    status=1
  fi
  xdotool key Escape || true
fi
kill "$demo_pid" 2>/dev/null || true
wait "$demo_pid" 2>/dev/null || true
echo "screenshots in $out"
exit $status
