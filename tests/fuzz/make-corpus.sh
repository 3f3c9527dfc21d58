#!/usr/bin/env bash
# Makes the fuzz targets' seeds again, into tests/fuzz/corpus/NAME, from
# files the programs write: the document's populations, checkpoints and
# snapshots (nolva-fuzz-seeds), the example experiments and a few more that
# use every kind of key, and the tables of a small sweep. Each set is then
# cut down to the files that add coverage (libFuzzer's -merge).
#
#   tests/fuzz/make-corpus.sh BUILD
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$work/seeds"

"$build/bin/nolva-fuzz-seeds" "$seeds"

mkdir -p "$seeds/experiment"
cp "$here/../../examples/"*.toml "$seeds/experiment/"
# The experiment target's folder holds population.nolva and start.nolvack.
cat >"$seeds/experiment/tied.toml" <<'TOML'
name = "tied"
games = 600
measure_every = 200
seeds = [1, 2]
checkpoint_every = 300

[vary]
formantNoise = [0.1, 0.15]
lambda = { from = 0.2, to = 0.3, step = 0.1 }

[tie]
chanceOfNewAgent = { times = 2, of = "formantNoise" }
speedOfAging = { of = "lambda", values = [0.01, 0.02] }

[fixed]
probCleanUp = 0.2
TOML
cat >"$seeds/experiment/starts.toml" <<'TOML'
name = "starts"
games = 1000
seeds = 3
start = ["population.nolva", "start.nolvack"]

[fixed]
articulatorNoise = 0.05
TOML
cat >"$seeds/experiment/checkpoint.toml" <<'TOML'
name = "from a checkpoint"
games = 1000
seeds = 2
start = "start.nolvack"
TOML

# A small sweep's tables, and one run's.
(cd "$work" && cp "$seeds/experiment/tied.toml" sweep.toml &&
  "$build/bin/nolva-sweep" sweep.toml -o sweep --quiet -j 2 >/dev/null 2>&1)
mkdir -p "$seeds/tsv"
for table in "$work"/sweep/*.tsv "$work"/sweep/runs/p1-s1/*.tsv; do
  cp "$table" "$seeds/tsv/$(basename "$(dirname "$table")")-$(basename "$table")"
done

for name in vowelfile checkpoint film experiment tsv; do
  rm -rf "$here/corpus/$name"
  mkdir -p "$here/corpus/$name"
  "$build/fuzz/bin/nolva-fuzz-$name" -merge=1 "$here/corpus/$name" "$seeds/$name" >"$work/merge.log" 2>&1 ||
    { tail -n 40 "$work/merge.log" >&2; exit 1; }
  echo "$name: $(ls "$here/corpus/$name" | wc -l) seeds of $(ls "$seeds/$name" | wc -l)"
done
