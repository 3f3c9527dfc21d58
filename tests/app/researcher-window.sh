#!/usr/bin/env bash
# The researcher's side of the real program on an X display, driven with
# xdotool and photographed at every step: many agents with readable labels,
# the Vowel System and History windows, plots that fill a large window and
# Actual Size, the Window menu's list with Ctrl+F6 and Ctrl+F4 (one window
# closed at a time), and a long batch that leaves no menu drawn and stops on
# Esc, each checked on what the window shows or writes: titles, the game
# log, the Vowel System's exported table, pixels of what must be drawn.
#
# usage: researcher-window.sh NOLVA SHOT_DIR [NOLVA_SIM]
# Exit 77 (skipped) when there is no display or no xdotool.
set -uo pipefail

nolva=$1
shots=$2
sim=${3:-}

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
# File > Log Games first: every game's line starts with the number of agents.
key alt+f g
for _ in $(seq 45); do xdotool key --delay 20 alt+a a; done
key alt+g m
wait_until 60 "the batch did not log its 100 games ($(log_lines) lines)" logged_at_least 100
[ "$(cut -f1 "$work/Log.txt" | sort -u)" = "65" ] ||
  fail "the batch was not played by 65 agents: $(cut -f1 "$work/Log.txt" | sort -u | tr '\n' ' ')"
shot 01-many-agents

# 2. View > Vowel System.
key alt+v v
vs=$(window 'Vowel System - Untitled') || true
[ -n "$vs" ] || fail "the Vowel System window did not open"
# Its Export button writes the table it shows: the measured categories.
refocus "$vs"
key alt+e
[ -n "$(window 'Export')" ] || fail "the Vowel System's Export did not ask for a name"
xdotool type --delay 30 "$work/system.tsv"
key Return
gone 'Export' || fail "the Export dialog did not close"
wait_until 20 "the Vowel System's table was not written" test -s "$work/system.tsv"
if [ -n "$sim" ] && [ -x "$sim" ]; then
  header=$("$sim" --quiet -e systems | head -1)
  [ "$(head -1 "$work/system.tsv")" = "$header" ] ||
    fail "the exported table's header is not the runner's: $(head -1 "$work/system.tsv")"
fi
categories=$(($(wc -l <"$work/system.tsv") - 1))
[ "$categories" -ge 1 ] || fail "the exported table holds no category"
echo "the Vowel System shows $categories categories"
import -window "$vs" "$shots/02-vowel-system.png"
xdotool windowunmap "$vs"
refocus "$main"

# 3. View > History, then continuous play: the chart follows.
key alt+v h
hist=$(window 'History - Untitled') || true
[ -n "$hist" ] || fail "the History window did not open"
refocus "$main"
key alt+g c
wait_until 60 "continuous play logged no games after the batch ($(log_lines) lines)" logged_at_least 300
# The success line (its colour in the chart) runs across the chart, far wider
# than its mark in the legend.
hist_width=$(xdotool getwindowgeometry "$hist" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
success_across() {
  import -window "$hist" "$shots/03-history-during-play.png" 2>/dev/null &&
    [ "$(box_width "$(colour_box "$shots/03-history-during-play.png" 'rgb(200,60,40)')")" -gt $((hist_width / 2)) ]
}
wait_until 60 "the History's success line does not cross its chart during continuous play" success_across
shot 03b-continuous-play-status
refocus "$main"
key alt+g c
# The About box comes up only after the stop before it was taken: every game
# continuous play will ever log is in by then.
key alt+h a
[ -n "$(window 'About Nolva')" ] || fail "the About box did not open after continuous play"
key Return
gone 'About Nolva' || fail "the About box did not close"
stopped=$(log_lines)
xdotool windowunmap "$hist"
refocus "$main"

# 4. A large window: the plots fill their panes; View > Actual Size.
# The agent space's plot is in the top left pane: what it draws dark reaches
# across most of the pane's width when it fills it, less than half at its
# actual size.
xdotool windowsize --sync "$main" 1280 900
key alt+w t
space_right() {
  shot "$1" >/dev/null
  box_right "$(dark_box "$shots/$1.png" 640x380+0+80)"
}
fills() { [ "$(space_right 04-plots-fill-panes)" -gt 500 ]; }
actual() { [ "$(space_right 05-actual-size)" -lt 400 ]; }
wait_until 20 "the plots do not fill their panes in a large window" fills
key alt+v z
wait_until 20 "View > Actual Size did not draw the plots at their size" actual
key alt+v z
wait_until 20 "View > Actual Size again did not fill the panes" fills
[ "$(log_lines)" -eq "$stopped" ] || fail "games were played after continuous play stopped ($stopped, then $(log_lines))"

# 5. A second document: the Window menu lists both; Ctrl+F6 and Ctrl+F4.
key ctrl+n
key alt+w t
windows_before=$(visible_windows)
key alt+w
wait_until 10 "the Window menu did not open" windows_more_than "$windows_before"
shot 06-window-menu
key Escape Escape
wait_until 10 "the Window menu did not close" windows_exactly "$windows_before"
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
gone 'Simulation parameters' || fail "the Simulation parameters dialog did not accept 50000"
refocus "$main"
# The new document logs too (File New emptied the log).
key alt+f g
# The program's windows before the menu opens: the Games menu is one more
# while it is drawn, and none of it may stay on the screen during the batch.
windows_before=$(visible_windows)
xdotool key alt+g
wait_until 10 "the Games menu did not open ($(visible_windows) windows, $windows_before before)" \
  windows_more_than "$windows_before"
xdotool key m
wait_until 20 "the long batch logged no game" logged_at_least 1
wait_until 10 "the menu is still drawn during the batch ($(visible_windows) windows, $windows_before before)" \
  windows_exactly "$windows_before"
# Games still come after the menu went: it went while the batch was running.
running=$(log_lines)
wait_until 20 "the batch ended by itself before Esc" logged_at_least $((running + 1))
windows_exactly "$windows_before" || fail "a menu came back during the batch"
shot 09-during-long-batch
key Escape
# Stopped: the program answers a command (a batch lets only Esc in, and
# 50 000 games at 1000 a second would hold it for most of a minute).
key alt+h a
about=$(window 'About Nolva' 10) || true
[ -n "$about" ] || fail "Esc did not stop the batch: the About box did not open"
played=$(log_lines)
[ "$played" -lt 50000 ] || fail "Esc did not stop the batch: all $played games were played"
echo "Esc stopped the batch after $played games"
shot 11-about-after-batch
key Return
gone 'About Nolva' || fail "the About box did not close"
shot 10-batch-stopped
[ "$(log_lines)" -eq "$played" ] || fail "games were played after Esc ($played, then $(log_lines))"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
# Nothing went wrong on the way that the program only said on its output.
if grep -E 'QPainter|QWidget::|QObject::|Segmentation|ASSERT|runtime error' "$work/nolva.out"; then
  fail "the program reported problems on its output"
fi
echo "done"
