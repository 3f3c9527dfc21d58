# Sourced by the real-window tests after they have set $shots: skips (exit 77)
# when there is no X display or no xdotool/imagemagick, gives the program a
# private home in $work, stops the program started into $pid and removes
# $work on exit, and holds the helpers that drive the window like a user.

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v import >/dev/null ||
  ! command -v convert >/dev/null; then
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

# wait_until SECONDS MESSAGE COMMAND...: runs COMMAND every tenth of a second
# until it succeeds; fails with MESSAGE when it still does not after SECONDS.
# The seconds bound a failure and are never waited out on success.
wait_until() {
  local bound=$1 message=$2
  shift 2
  local end=$(($(date +%s) + bound))
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || fail "$message"
    sleep 0.1
  done
}

# The game log's lines: one per game played while logging is on, starting
# with the number of agents.
log_lines() {
  if [ -f "$work/Log.txt" ]; then wc -l <"$work/Log.txt"; else echo 0; fi
}
logged_at_least() { [ "$(log_lines)" -ge "$1" ]; }

# The program's visible windows; an open menu is one of them.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
windows_more_than() { [ "$(visible_windows)" -gt "$1" ]; }
windows_exactly() { [ "$(visible_windows)" -eq "$1" ]; }

# The bounding box (WxH+X+Y) of what is drawn dark in part (a geometry) of a
# picture; a part with nothing dark gives 0x0.
dark_box() {
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -format '%@' info: 2>/dev/null
}

# The bounding box of the pixels of about one colour in a picture.
colour_box() {
  convert "$1" -fuzz 10% -fill white +opaque "$2" -fill black -opaque "$2" -format '%@' info: 2>/dev/null
}

box_width() { echo "${1%%x*}"; }
box_right() { # x + width
  local rest=${1#*+}
  echo $((${1%%x*} + ${rest%%+*}))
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
