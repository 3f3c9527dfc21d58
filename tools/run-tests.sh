#!/usr/bin/env bash
# `make test`: every test, with the display and sound server they need.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=test-services.sh
source "$here/test-services.sh"
cd "$build"
ctest --output-on-failure --timeout 900 -j 2
