#!/usr/bin/env bash
# Fuzzes the vowel-file reader for a while, starting from a seed corpus that
# the program writes itself.
#
#   run-fuzz.sh SEED_MAKER WORK_DIR SECONDS FUZZER
#   run-fuzz.sh SEED_MAKER WORK_DIR SECONDS --build SOURCE_DIR
#
# The second form first builds the fuzz target with clang in WORK_DIR (for a
# main build made with another compiler).
set -euo pipefail
seed_maker=$1
work=$2
seconds=$3
shift 3
mkdir -p "$work"

if [ "$1" = --build ]; then
  source_dir=$2
  build_dir="$work/clang-build"
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is needed to build the fuzz target" >&2
    exit 1
  fi
  if ! cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVA_FUZZ=ON -DNOLVA_GUI=OFF -DNOLVA_AUDIO=OFF \
      -DNOLVA_BENCH=OFF -DNOLVA_TESTS=ON >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    exit 1
  fi
  if ! cmake --build "$build_dir" --target nolva-fuzz-vowelfile -j 2 >"$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log" >&2
    exit 1
  fi
  fuzzer="$build_dir/bin/nolva-fuzz-vowelfile"
else
  fuzzer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fi

corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
"$seed_maker" "$corpus"

cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$work/" "$corpus"
