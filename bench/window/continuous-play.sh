#!/usr/bin/env bash
# Continuous play in the window beside the runner on the same population: for
# 20 and 200 agents, the runner's continuous steps with the game log on, then
# the window's Games > Continuous in each way of labelling the vowels with
# the History and Vowel System windows open (tools/measure-continuous.sh).
# Several builds of the window (the one before a change and the one after)
# are measured case by case, one after the other, so that they meet the same
# load.
#
#   bench/window/continuous-play.sh [--seconds N] NOLVA-SIM NOLVA [NOLVA...]
#
# Prints a TSV table: agents, labels, build, window and runner games a second,
# and the window's share of the runner's speed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=8
if [ "${1:-}" = --seconds ]; then
  seconds=$2
  shift 2
fi
[ $# -ge 2 ] || { echo "usage: continuous-play.sh [--seconds N] NOLVA-SIM NOLVA [NOLVA...]" >&2; exit 2; }
sim=$1
shift
work=$(mktemp -d /tmp/nolva-continuous.XXXXXX)
trap 'rm -rf "$work"' EXIT

runner_rate() {
  local population=$1 games=400000 start end
  start=$(date +%s.%N)
  "$sim" --quiet --log "$work/runner-log.txt" -e "open $population" -e "log on" -e "step $games" >/dev/null
  end=$(date +%s.%N)
  awk -v g="$games" -v s="$start" -v e="$end" 'BEGIN { printf "%d", g / (e - s) }'
}

printf 'agents\tlabels\tbuild\twindow_games_per_second\trunner_games_per_second\twindow_share\n'
for agents in 20 200; do
  population="$work/population-$agents.txt"
  "$sim" --quiet --log "$work/make-log.txt" -e "add-agent $((agents - 20))" -e "multiple 20000" \
    -e "save $population" >/dev/null
  runner=$(runner_rate "$population")
  for labels in letter symbol dots; do
    for nolva in "$@"; do
      window=$("$here/../../tools/measure-continuous.sh" --open "$population" --labels "$labels" --side-windows \
        "$nolva" 1 "$seconds" | awk '/^games_per_second/ { print $2 }')
      awk -v a="$agents" -v l="$labels" -v b="$nolva" -v w="$window" -v r="$runner" \
        'BEGIN { printf "%s\t%s\t%s\t%d\t%d\t%.2f\n", a, l, b, w, r, w / r }'
    done
  done
done
