#!/usr/bin/env bash
# Drives the real program on an X display (Xvfb under `make test`) the way a
# user would: start it, play a Multiple batch, enter a bad value in a
# parameter dialog, save, quit, and start it again on the saved file. Each
# step is checked on what the program shows or writes (titles, the game log,
# the saved file, pixels of what must be drawn); screenshots of every step
# stay in the folder given, for a person to look at.
#
# usage: real-window.sh NOLVA SHOT_DIR [NOLVA_SIM]
# Exit 77 (skipped) when there is no display or no xdotool.
set -uo pipefail

nolva=$1
shots=$2
sim=${3:-}

# shellcheck source=window-test-lib.sh
source "$(dirname "$0")/window-test-lib.sh"

start() {
  "$nolva" --log "$work/Log.txt" "$@" >"$work/nolva.out" 2>&1 &
  pid=$!
}

# The document window's agent space (its top left pane at the window's
# starting size) is drawn: its axes and the agents' labels span most of it.
space_drawn() {
  shot "$1" >/dev/null
  [ "$(box_width "$(dark_box "$shots/$1.png" 300x240+0+75)")" -gt 150 ]
}

# 1. Start: one Untitled document window.
start
main=$(window 'Nolva - Untitled' 15) || true
[ -n "$main" ] || fail "the main window 'Nolva - Untitled' did not appear"
xdotool windowfocus --sync "$main" 2>/dev/null
wait_until 20 "the document window's agent space was not drawn" space_drawn 01-started

# 2. File > Log Games, then Games > Multiple (100 games): every game goes to
# the --log file, its line starting with the number of agents.
key alt+f
key g
windows_before=$(visible_windows)
key alt+g
wait_until 10 "the Games menu did not open" windows_more_than "$windows_before"
shot 02-games-menu
key m
wait_until 30 "the batch did not log its 100 games ($(log_lines) lines)" logged_at_least 100
[ "$(cut -f1 "$work/Log.txt" | sort -u)" = "20" ] || fail "the batch was not played by the 20 agents"
wait_until 10 "the Games menu stayed open" windows_exactly "$windows_before"
shot 03-after-multiple
if command -v compare >/dev/null; then
  diff=$(compare -metric AE "$shots/01-started.png" "$shots/03-after-multiple.png" null: 2>&1 >/dev/null || true)
  [ "${diff%% *}" != "0" ] || fail "nothing changed on screen after the batch"
fi

# 2b. Games > Continuous: games run in idle time, are logged, and the
# program still answers, then goes on playing.
key alt+g
key c
wait_until 30 "continuous play logged no games" logged_at_least 150
shot 03b-continuous-play
key alt+h
key a
[ -n "$(window 'About Nolva' 10)" ] || fail "the program does not answer during continuous play"
shot 03c-about-during-play
key Escape
gone 'About Nolva' || fail "the About box did not close"
refocus "$main"
after_about=$(log_lines)
wait_until 30 "continuous play did not go on after the About box" logged_at_least $((after_about + 1))
key alt+g
key c                # stops
# The About box comes up only once the stop before it was taken.
key alt+h
key a
[ -n "$(window 'About Nolva' 10)" ] || fail "the program does not answer after continuous play"
key Escape
gone 'About Nolva' || fail "the About box did not close"
refocus "$main"
stopped=$(log_lines)
shot 03d-continuous-stopped
echo "continuous play logged $((stopped - 100)) games"

# 3. Parameters > Simulation: a bad number of cycles, then a good one.
key alt+p
key i
dialog=$(window 'Simulation parameters') || true
[ -n "$dialog" ] || fail "the Simulation parameters dialog did not open"
shot 04-simulation-dialog
key Tab Tab          # OK, Cancel, then Number of cycles
xdotool type --delay 60 "0"
key Return
box=$(window 'Nolva') || true
[ -n "$box" ] || fail "no message for 0 cycles"
shot 05-refused-zero-cycles
key Return           # OK on the message; the focus is back on the field
[ -n "$(window 'Simulation parameters' 3)" ] || fail "the dialog closed on a refused value"
refocus "$dialog"
xdotool type --delay 60 "500"
shot 06-corrected-value
key Return
gone 'Simulation parameters' || fail "the dialog did not accept 500"
refocus "$main"
[ "$(log_lines)" -eq "$stopped" ] || fail "games were played after continuous play stopped ($stopped, then $(log_lines))"
# Games > Multiple now plays the 500 games the dialog was given.
key alt+g
key m
wait_until 30 "the batch of 500 games did not come ($(log_lines) lines)" logged_at_least $((stopped + 500))

# 4. Save: Ctrl+S asks for a name (Save As).
# Typed without an extension: the file gets the populations' own.
saved="$work/population.nolva"
key ctrl+s
saveas=$(window 'Save As') || true
[ -n "$saveas" ] || fail "Save did not ask for a name"
# Save As is answered only after the batch: its games are all in.
[ "$(log_lines)" -eq $((stopped + 500)) ] || fail "the batch played $(($(log_lines) - stopped)) games, not 500"
xdotool type --delay 30 "${saved%.nolva}"
shot 07-save-as
key Return
[ -n "$(window 'Nolva - population.nolva' 10)" ] || fail "the title did not become 'Nolva - population.nolva'"
refocus "$main"
[ -s "$saved" ] || fail "no file was written"
shot 08-saved
if [ -n "$sim" ] && [ -x "$sim" ]; then
  "$sim" --quiet -e "open $saved" -e state >"$work/state.txt" 2>&1 || fail "the runner cannot read the saved file: $(cat "$work/state.txt")"
  echo "saved file: $(cat "$work/state.txt")"
  grep -q '^agents=20	' "$work/state.txt" || fail "the saved file does not hold the 20 agents"
fi
saved_sum=$(cksum <"$saved")

# 6. Agent > Add changes the document; File > Exit asks to save it.
key alt+a
key a
key alt+f
key x
[ -n "$(window 'Nolva' 10)" ] || fail "Exit did not ask to save the changed document"
shot 10-save-changes
key n                # No: the program ends without saving
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not end on Exit"; fi
wait "$pid"; status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ "$(cksum <"$saved")" = "$saved_sum" ] || fail "No to saving changed the saved file"

# 7. Start again on the saved file.
start "$saved"
main=$(window 'Nolva - population.nolva' 15) || true
[ -n "$main" ] || fail "the saved file did not open at start-up"
xdotool windowfocus --sync "$main" 2>/dev/null
wait_until 20 "the reopened document's agent space was not drawn" space_drawn 11-reopened
# The recent-file list remembers it.
windows_before=$(visible_windows)
key alt+f
wait_until 10 "the File menu did not open" windows_more_than "$windows_before"
shot 12-file-menu-with-recent-file
key Escape
wait_until 10 "the File menu did not close" windows_exactly "$windows_before"
grep -q "File1=.*population" "$work/config/Local AppWizard-Generated Applications/Nolva.conf" \
  || fail "the recent-file list does not hold the saved file"

# 8. A file that cannot be opened: the message, then the program ends.
kill "$pid"; wait "$pid" 2>/dev/null; pid=""
printf '\1\2\3' >"$work/broken"
start "$work/broken"
box=$(window 'Nolva' 15) || true
[ -n "$box" ] || fail "no message for a broken file"
shot 13-broken-file
key Return
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
wait "$pid"; status=$?
pid=""
[ "$status" -ne 0 ] || fail "a file that cannot be opened must end the program with an error status"

echo "all steps passed; screenshots in $shots"
exit 0
