#!/usr/bin/env bash
# Measures continuous play in the real program on a private X display: the
# main window at 900 x 680, one document window filling it (or two documents
# tiled), File > Log Games on the playing document, Games > Continuous; the
# games per second are counted from the lines of the game log over a span.
#
#   tools/measure-continuous.sh [OPTIONS] NOLVA [DOCUMENTS=1|2] [SECONDS=10] [SHOT.png]
#
# Options:
#   --open FILE       the first document is FILE instead of a new one
#   --labels MODE     letter (default), symbol or dots: View > Label Vowels By
#   --side-windows    View > History and View > Vowel System are open too
#
# Prints "games_per_second N". Needs Xvfb and xdotool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
open_file=
labels=letter
side_windows=no
while [ $# -gt 0 ]; do
  case $1 in
    --open) open_file=$2; shift 2 ;;
    --labels) labels=$2; shift 2 ;;
    --side-windows) side_windows=yes; shift ;;
    --) shift; break ;;
    -*) echo "measure-continuous.sh: $1: unknown option" >&2; exit 2 ;;
    *) break ;;
  esac
done
case $labels in
  letter) label_key=a ;;
  symbol) label_key=s ;;
  dots) label_key=d ;;
  *) echo "measure-continuous.sh: --labels $labels: letter, symbol or dots" >&2; exit 2 ;;
esac
nolva=$1
documents=${2:-1}
span=${3:-10}
shot=${4:-}
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing" >&2; exit 77; }
done

# shellcheck source=test-services.sh
source "$here/test-services.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display" >&2; exit 77; }
work=$nolva_services_dir
export HOME="$work" XDG_CONFIG_HOME="$work/config"
unset PULSE_SERVER

args=(--log "$work/Log.txt")
[ -n "$open_file" ] && args+=(-- "$open_file")
QT_QPA_PLATFORM=xcb "$nolva" "${args[@]}" >"$work/nolva.out" 2>&1 &
nolva_pids+=($!)
main=$(timeout 15 xdotool search --sync --onlyvisible --name '^Nolva - ' | head -1)
xdotool windowsize --sync "$main" 900 680 || true
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 1
key() { xdotool key --delay 80 "$@"; sleep 0.4; }
back_to_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null || true
  sleep 0.4
}

key alt+f g           # Log Games on the first document, the one that plays
key alt+v l "$label_key"
if [ "$side_windows" = yes ]; then
  key alt+v h
  back_to_main
  key alt+v v
  back_to_main
fi
if [ "$documents" = 2 ]; then
  key ctrl+n
fi
key alt+w t           # Tile: the window(s) fill the main window
if [ "$documents" = 2 ]; then
  # Back to the first document (the right one after tiling): a click on its
  # transcript pane.
  xdotool mousemove 520 500 click 1
  sleep 0.4
fi
key alt+g c           # Continuous
sleep 3
before=$(wc -l <"$work/Log.txt")
sleep "$span"
after=$(wc -l <"$work/Log.txt")
[ -n "$shot" ] && import -window root -crop 900x680+0+0 "$shot"
key alt+g c
echo "games_per_second $(( (after - before) / span ))"
