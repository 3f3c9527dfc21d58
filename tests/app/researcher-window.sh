#!/usr/bin/env bash
# The researcher's side of the real program on an X display, driven with
# xdotool and photographed at every step: many agents with readable labels,
# the Vowel System and History windows, plots that fill a large window and
# Actual Size, the Window menu's list with Ctrl+F6 and Ctrl+F4 (one window
# closed at a time), and a long batch that leaves no menu drawn and stops on
# Esc, each checked.
#
# usage: researcher-window.sh NOLVA SHOT_DIR
# Exit 77 (skipped) when there is no display or no xdotool.
set -uo pipefail

nolva=$1
shots=$2

key_delay=60
# shellcheck source=window-test-lib.sh
source "$(dirname "$0")/window-test-lib.sh"
# The batches here play silently.
unset PULSE_SERVER

# A pace of 1000 games a second, so the long batch below is still running
# when Esc comes, however fast the machine.
mkdir -p "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
printf '[Pace]\nposition=36\n' >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/Nolva.conf"

"$nolva" --log "$work/Log.txt" >"$work/nolva.out" 2>&1 &
pid=$!
main=$(window 'Nolva - Untitled' 15) || true
[ -n "$main" ] || fail "the main window did not appear"
refocus "$main"

# 1. 45 more agents, then a batch: agents from the 31st on keep distinct labels.
for _ in $(seq 45); do xdotool key --delay 20 alt+a a; done
sleep 0.5
key alt+g m
sleep 2
shot 01-many-agents

# 2. View > Vowel System.
key alt+v v
vs=$(window 'Vowel System - Untitled') || true
[ -n "$vs" ] || fail "the Vowel System window did not open"
sleep 1
import -window "$vs" "$shots/02-vowel-system.png"
xdotool windowunmap "$vs"
refocus "$main"

# 3. View > History, then continuous play: the chart follows.
key alt+v h
hist=$(window 'History - Untitled') || true
[ -n "$hist" ] || fail "the History window did not open"
refocus "$main"
key alt+g c
sleep 4
import -window "$hist" "$shots/03-history-during-play.png"
shot 03b-continuous-play-status
refocus "$main"
key alt+g c
xdotool windowunmap "$hist"
refocus "$main"

# 4. A large window: the plots fill their panes; View > Actual Size.
xdotool windowsize --sync "$main" 1280 900
sleep 0.5
key alt+w t
sleep 1
shot 04-plots-fill-panes
key alt+v z
sleep 1
shot 05-actual-size
key alt+v z
sleep 0.5

# 5. A second document: the Window menu lists both; Ctrl+F6 and Ctrl+F4.
key ctrl+n
key alt+w t
key alt+w
sleep 0.3
shot 06-window-menu
key Escape Escape
key ctrl+F6
shot 07-after-ctrl-f6
# The document windows live inside the main window; its title says whether
# one is left ("Nolva - Untitled") or none ("Nolva").
title() { xdotool getwindowname "$main"; }
# A window titled "Nolva" other than the main window is the save prompt.
prompt() {
  for _ in $(seq 15); do
    for w in $(xdotool search --onlyvisible --name '^Nolva$' 2>/dev/null); do
      [ "$w" != "$main" ] && { echo "$w"; return; }
    done
    sleep 0.2
  done
}
close_window() {
  refocus "$main"
  key ctrl+F4
  box=$(prompt)
  if [ -n "$box" ]; then
    shot "$1-save-prompt"
    key n
  fi
  shot "$1-after-ctrl-f4"
}
close_window 08
case "$(title)" in
  "Nolva - "*) ;;
  *) fail "Ctrl+F4 did not leave one of the two document windows (title: $(title))" ;;
esac
close_window 08b
for _ in $(seq 20); do [ "$(title)" = "Nolva" ] && break; sleep 0.2; done
[ "$(title)" = "Nolva" ] || fail "the second Ctrl+F4 did not close the last document window (title: $(title))"
refocus "$main"
key ctrl+n
[ "$(title)" = "Nolva - Untitled" ] || fail "File New after closing every window gave the title $(title)"

# 6. A long batch: no menu stays drawn, Esc stops it.
refocus "$main"
key alt+p i
dialog=$(window 'Simulation parameters') || true
[ -n "$dialog" ] || fail "the Simulation parameters dialog did not open"
key Tab Tab
xdotool type --delay 60 "50000"
key Return
refocus "$main"
# The program's windows before the menu opens: the Games menu is one more
# while it is drawn, and none of it may stay on the screen during the batch.
windows_before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
xdotool key alt+g
sleep 0.4
menu_open=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
[ "$menu_open" -gt "$windows_before" ] || fail "the Games menu did not open ($menu_open windows, $windows_before before)"
xdotool key m
sleep 0.8
shot 09-during-long-batch
during=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
[ "$during" -eq "$windows_before" ] || fail "the menu is still drawn during the batch ($during windows, $windows_before before)"
key Escape
sleep 1
shot 10-batch-stopped
# Stopped: the program answers a command at once (a batch lets only Esc in,
# and 50 000 games at 1000 a second would hold it for most of a minute).
key alt+h a
about=$(window 'About Nolva' 5) || true
[ -n "$about" ] || fail "Esc did not stop the batch: the About box did not open"
shot 11-about-after-batch
key Return
kill -0 "$pid" 2>/dev/null || fail "the program ended"
# Nothing went wrong on the way that the program only said on its output.
if grep -E 'QPainter|QWidget::|QObject::|Segmentation|ASSERT|runtime error' "$work/nolva.out"; then
  fail "the program reported problems on its output"
fi
echo "done"
