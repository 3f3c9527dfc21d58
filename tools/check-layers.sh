#!/usr/bin/env bash
# The folders form layers that only point down:
#
#   io -> model -> sound -> document -> cli / views -> app, plot, python
#
# io/ is the file layer: it includes no other folder of the program. plot/
# (the batch program that draws a sweep's pictures), app/ (the windowed
# program) and python/ (which runs batches through the runner and the
# sweep's results directory) are the tops: nothing includes them, and none
# includes another.
#
# A lower folder never includes a higher one, and the core and the runner
# never include Qt. Fails, naming each offending line, when one does. And
# each source file keeps to one job: one that grows past 600 lines is split
# along its jobs (as plot/, app/MainFrm* and tests/cli/ were), so the check
# names any that does.
#
#   tools/check-layers.sh [source-dir]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

status=0
# What may not be included, then the folders that may not include it.
check() {
  local what=$1
  shift
  local found
  found=$(grep -rn "#include \"$what/" "$@" 2>/dev/null)
  if [ -n "$found" ]; then
    echo "$what/ is included from below it:"
    echo "$found"
    status=1
  fi
}

check python plot app views model document sound cli io
check plot app views model document sound cli io python
check app plot views model document sound cli io python
check views model document sound cli io python
check cli model document sound views io
check document model sound io
check sound model io
check model io
qt=$(grep -rnE '#include <Q[A-Za-z]*>' io model document sound cli python 2>/dev/null)
if [ -n "$qt" ]; then
  echo "Qt is included outside the windowed program:"
  echo "$qt"
  status=1
fi
long=$(find io model sound document cli views app plot python tests tools bench packaging -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.py' -o -name '*.sh' \) -not -path '*/corpus/*' \
  -exec awk 'FNR == 601 { print FILENAME; nextfile }' {} + 2>/dev/null)
if [ -n "$long" ]; then
  echo "source files of more than 600 lines (split each along its jobs):"
  echo "$long"
  status=1
fi
[ $status -eq 0 ] && echo "layers point down only; no source file over 600 lines"
exit $status
