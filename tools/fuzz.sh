#!/usr/bin/env bash
# `make fuzz`: every fuzz target (tests/fuzz) for SECONDS each, at most JOBS
# at once, each going on from what the last `make fuzz` found
# (BUILD/fuzz-work/NAME/corpus). Prints each target's executions; fails when
# any target found a crash, a leak, a sanitizer's report or a hang, whose
# input it names.
#
#   tools/fuzz.sh BUILD SECONDS JOBS
set -uo pipefail
build=${1:-build}
seconds=${2:-180}
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
targets=(vowelfile film experiment tsv)
for name in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/bin/nolva-fuzz-$name" ]; then
    echo "fuzz: $build/fuzz/bin/nolva-fuzz-$name is missing (is clang++ installed?)" >&2
    exit 1
  fi
done
mkdir -p "$build/fuzz-work"
echo "Fuzzing ${#targets[@]} targets for $seconds s each, $jobs at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I NAME sh -c '
  "$1/tests/fuzz/run-fuzz.sh" "$2/fuzz/bin/nolva-fuzz-NAME" "$1/tests/fuzz/corpus/$(echo NAME | sed s/-summed//)" \
    "$2/fuzz-work/NAME" "$3" >"$2/fuzz-work/NAME.result" 2>&1
  echo $? >"$2/fuzz-work/NAME.status"' sh "$here/.." "$build" "$seconds"
status=0
for name in "${targets[@]}"; do
  tail -n 1 "$build/fuzz-work/$name.result"
  [ "$(cat "$build/fuzz-work/$name.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
