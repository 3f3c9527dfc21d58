#!/usr/bin/env bash
# Fuzzes the vowel-file reader for a while, starting from a seed corpus that
# the program writes itself.
#
#   run-fuzz.sh SEED_MAKER WORK_DIR SECONDS FUZZER
#   run-fuzz.sh SEED_MAKER WORK_DIR SECONDS --build SOURCE_DIR
#
# The second form first compiles the fuzz target with clang into WORK_DIR
# (for a main build made with another compiler).
set -euo pipefail
seed_maker=$1
work=$2
seconds=$3
shift 3
mkdir -p "$work"

if [ "$1" = --build ]; then
  # Compiled straight from the sources (the reader and the model it fills,
  # both standard C++ only), so this does not depend on how the rest of the
  # tree configures under clang.
  source_dir=$(cd "$2" && pwd)
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is needed to build the fuzz target" >&2
    exit 1
  fi
  fuzzer="$work/nolva-fuzz-vowelfile"
  if ! clang++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
      -fno-sanitize-recover=all -I "$source_dir" \
      "$source_dir/tests/document/fuzz/VowelFileFuzz.cpp" "$source_dir/document/VowelFile.cpp" \
      "$source_dir/io/FileReplacement.cpp" "$source_dir/io/GameLog.cpp" \
      "$source_dir"/model/*.cpp -o "$fuzzer" >"$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log" >&2
    exit 1
  fi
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
