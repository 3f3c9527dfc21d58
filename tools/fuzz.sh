#!/usr/bin/env bash
# `make fuzz`: every fuzz target (tests/fuzz/targets.txt) for SECONDS each,
# at most JOBS at once, each going on from what the last `make fuzz` found
# (BUILD/fuzz-work/NAME/corpus). Prints each target's executions; fails when
# any target found a crash, a leak, a sanitizer's report or a hang, whose
# input it names.
#
#   tools/fuzz.sh BUILD SECONDS JOBS
set -uo pipefail
build=${1:-build}
seconds=${2:-180}
jobs=${3:-4}
fuzz=$(cd "$(dirname "$0")/../tests/fuzz" && pwd)
names=()
while read -r name seeds options; do
  case $name in '' | '#'*) continue ;; esac
  if [ ! -x "$build/fuzz/bin/nolva-fuzz-$name" ]; then
    echo "fuzz: $build/fuzz/bin/nolva-fuzz-$name is missing (is clang++ installed?)" >&2
    exit 1
  fi
  names+=("$name")
  # Started in the background, JOBS at a time.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  mkdir -p "$build/fuzz-work"
  # shellcheck disable=SC2086 # the options are words
  (
    "$fuzz/run-fuzz.sh" "$build/fuzz/bin/nolva-fuzz-$name" "$fuzz/corpus/$seeds" "$build/fuzz-work/$name" \
      "$seconds" $options >"$build/fuzz-work/$name.result" 2>&1
    echo $? >"$build/fuzz-work/$name.status"
  ) &
  echo "fuzz: $name for $seconds s"
done <"$fuzz/targets.txt"
wait
status=0
for name in "${names[@]}"; do
  tail -n 1 "$build/fuzz-work/$name.result"
  [ "$(cat "$build/fuzz-work/$name.status")" = 0 ] || status=1
done
exit $status
