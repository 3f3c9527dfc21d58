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
# /tmp/nolva-window). NOLVA_WINDOW_DEMO names an already built demo program.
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

timeout 30 xdotool search --sync --onlyvisible --name 'Nolva window demo' >/dev/null
for _ in $(seq 200); do grep -q '^click' "$out/demo.out" && break; sleep 0.1; done
sleep 0.5
import -window root -crop 820x560+0+0 "$out/window.png"

status=0
read -r _ x y < <(grep '^click' "$out/demo.out")
if [ "$x" = none ]; then
  echo "no vowel to click" >&2
  status=1
else
  grep '^expect' "$out/demo.out" | sed 's/^expect //' >"$out/expect.txt"
  xdotool mousemove "$x" "$y" click 1
  timeout 20 xdotool search --sync --onlyvisible --name 'Phoneme Information' >/dev/null || true
  for _ in $(seq 100); do grep -q '^shown' "$out/demo.out" && break; sleep 0.1; done
  sleep 0.5
  import -window root -crop 820x560+0+0 "$out/dialog.png"
  grep '^shown' "$out/demo.out" | sed 's/^shown //' >"$out/shown.txt" || true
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
