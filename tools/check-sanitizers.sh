#!/usr/bin/env bash
# `make check-sanitizers`: the core, runner and view tests built with the
# undefined-behaviour sanitizer in a build of their own. GCC leaves the check
# of float-to-int conversions (a NaN drawn as a plot position) out of
# -fsanitize=undefined, so it is named as well. Any report fails the run.
# Kept out of `make test`: the extra build takes longer than the tests.
set -euo pipefail
build=${1:-build-sanitize}
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
flags="-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNOLVA_AUDIO=OFF -DNOLVA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=undefined"
fi
targets=(nolva-model-tests nolva-sound-tests nolva-document-tests nolva-cli-tests nolva-views-tests)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  echo "== $t"
  "$build/bin/$t" --gtest_brief=1
done
