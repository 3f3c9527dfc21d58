#!/usr/bin/env bash
# The researcher's side of the real program on an X display, driven with
# xdotool and photographed at every step: many agents with readable labels,
# the Vowel System and History windows, plots that fill a large window and
# Actual Size, the Window menu's list with Ctrl+F6 and Ctrl+F4, and a long
# batch that leaves no menu drawn and stops on Esc.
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
before=$(xdotool search --onlyvisible --name '^Untitled' 2>/dev/null | wc -l)
key ctrl+F4
sleep 0.5
box=$(window 'Nolva' 3) || true
if [ -n "$box" ]; then
  shot 08-save-prompt
  key n
fi
shot 08-after-ctrl-f4

# 6. A long batch: no menu stays drawn, Esc stops it.
refocus "$main"
key alt+p i
dialog=$(window 'Simulation parameters') || true
[ -n "$dialog" ] || fail "the Simulation parameters dialog did not open"
key Tab Tab
xdotool type --delay 60 "50000"
key Return
refocus "$main"
xdotool key alt+g
sleep 0.4
xdotool key m
sleep 0.6
shot 09-during-long-batch
key Escape
sleep 1.5
shot 10-batch-stopped
lines=$(grep -c . "$work/nolva.out" || true)
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "done"
