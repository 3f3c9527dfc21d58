# Sourced by the real-window tests after they have set $shots: skips (exit 77)
# when there is no X display or no xdotool/imagemagick, gives the program a
# private home in $work, stops the program started into $pid and removes
# $work on exit, and holds the helpers that drive the window like a user.

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "no X display or no xdotool/imagemagick: skipped"
  exit 77
fi
if ! xdotool getmouselocation >/dev/null 2>&1; then
  echo "the X display $DISPLAY does not answer: skipped"
  exit 77
fi

mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d)
# The program's settings (recent files) and its game log stay in here.
export HOME="$work" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
pid=""

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

shot() {
  import -window root "$shots/$1.png" 2>/dev/null
  echo "screenshot $shots/$1.png"
}

fail() {
  echo "FAILED: $*"
  shot failure
  exit 1
}

# Waits for a visible window whose whole title matches; prints its id.
window() {
  timeout "${2:-10}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Waits until no visible window has this title.
gone() {
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}

key() {
  xdotool key --delay "${key_delay:-80}" "$@"
  sleep 0.4
}

# Xvfb has no window manager to give the keyboard back to a window when the
# one in front of it closes; a user's click does that.
refocus() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  sleep 0.3
}
