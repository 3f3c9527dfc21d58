#!/usr/bin/env bash
# Drives the real program on an X display (Xvfb under `make test`) the way a
# user would: start it, play a Multiple batch, enter a bad value in a
# parameter dialog, save, quit, and start it again on the saved file.
# Screenshots of every step stay in the folder given, for a person to look at.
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

# 1. Start: one Untitled document window.
start
main=$(window 'Nolva - Untitled' 15) || true
[ -n "$main" ] || fail "the main window 'Nolva - Untitled' did not appear"
xdotool windowfocus --sync "$main" 2>/dev/null
sleep 1
shot 01-started

# 2. Games > Multiple (100 games).
key alt+g
shot 02-games-menu
key m
sleep 2
shot 03-after-multiple
if command -v compare >/dev/null; then
  diff=$(compare -metric AE "$shots/01-started.png" "$shots/03-after-multiple.png" null: 2>&1 >/dev/null || true)
  [ "${diff%% *}" != "0" ] || fail "nothing changed on screen after the batch"
fi

# 2b. File > Log Games, then Games > Continuous: games run in idle time, are
# logged to the --log file, and the program still answers.
key alt+f
key g
key alt+g
key c
sleep 1.5
shot 03b-continuous-play
key alt+h
key a
[ -n "$(window 'About Nolva' 10)" ] || fail "the program does not answer during continuous play"
shot 03c-about-during-play
key Escape
gone 'About Nolva' || fail "the About box did not close"
refocus "$main"
key alt+g
key c                # stops
sleep 0.5
shot 03d-continuous-stopped
lines=$(wc -l <"$work/Log.txt" 2>/dev/null || echo 0)
[ "$lines" -gt 0 ] || fail "no game was logged to the --log file"
echo "continuous play logged $lines games"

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

# 4. Save: Ctrl+S asks for a name (Save As).
# Typed without an extension: the file gets the populations' own.
saved="$work/population.nolva"
key ctrl+s
saveas=$(window 'Save As') || true
[ -n "$saveas" ] || fail "Save did not ask for a name"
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
fi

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

# 7. Start again on the saved file.
start "$saved"
main=$(window 'Nolva - population.nolva' 15) || true
[ -n "$main" ] || fail "the saved file did not open at start-up"
xdotool windowfocus --sync "$main" 2>/dev/null
sleep 1
shot 11-reopened
# The recent-file list remembers it.
key alt+f
shot 12-file-menu-with-recent-file
key Escape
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
