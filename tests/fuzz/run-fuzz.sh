#!/usr/bin/env bash
# Runs one fuzz target for a while, from its seeds in the repository and what
# earlier runs in WORK found.
#
#   run-fuzz.sh [--fresh] FUZZER SEEDS WORK SECONDS [OPTION...]
#
# OPTIONs go to libFuzzer (-max_len=4096).
# New inputs go to WORK/corpus (emptied first with --fresh, so that a test
# runs the same from the seeds each time); the seeds are only read. A crash, a leak, a
# sanitizer's report or an input that takes longer than 10 s fails the run
# and leaves that input in WORK (crash-*, leak-*, timeout-*, oom-*), with the
# fuzzer's output in WORK/fuzz.log. The last line printed counts the inputs
# executed.
set -euo pipefail
fresh=false
if [ "${1:-}" = --fresh ]; then
  fresh=true
  shift
fi
if [ $# -lt 4 ]; then
  echo "usage: run-fuzz.sh [--fresh] FUZZER SEEDS WORK SECONDS [OPTION...]" >&2
  exit 2
fi
fuzzer=$1
seeds=$2
work=$3
seconds=$4
shift 4
name=$(basename "$fuzzer")
if [ ! -x "$fuzzer" ]; then
  echo "$name: no such fuzz target: $fuzzer" >&2
  exit 1
fi
if $fresh; then
  rm -rf "$work"
fi
mkdir -p "$work/corpus"
log="$work/fuzz.log"
# The files a target writes for each input, in memory where it can, and
# removed however the run ends.
scratch=$(mktemp -d /dev/shm/nolva-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
  -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ "$status" -ne 0 ]; then
  tail -n 80 "$log" >&2
  echo "$name: a report after ${runs:-an unknown number of} executions (exit $status); see $log" >&2
  exit 1
fi
echo "$name: ${runs:-?} executions in $seconds s, no reports"
