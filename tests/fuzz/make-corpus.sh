#!/usr/bin/env bash
# Makes the fuzz targets' seeds again, into tests/fuzz/corpus/NAME, from
# files the programs write: the document's populations, checkpoints and
# snapshots (nolva-fuzz-seeds), the example experiments and a few more that
# use every kind of key, and the tables of a small sweep. Files it does not
# make (inputs the fuzzers found, an older version's checkpoints) are kept.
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
cat >"$seeds/experiment/founders.toml" <<'TOML'
name = "founders"
games_per_agent = 50
seeds = 2

[vary]
agents = [10, 20]

[tie]
formantNoise = { of = "agents", values = [0.1, 0.15] }
TOML
cat >"$seeds/experiment/fixed-founders.toml" <<'TOML'
name = "fixed founders"
games = 2000
measure_every = 500
seeds = [3, 7]

[vary]
lambda = [0.2, 0.3]

[fixed]
agents = 12
TOML
cat >"$seeds/experiment/settled.toml" <<'TOML'
name = "settled"
games = 50000
measure_every = 1000
until = "settled"
settle_window = 5
seeds = 2

[vary]
formantNoise = [0.1, 0.15]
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
# One whose start files are varied: a column of text (paths) in its tables.
cp "$seeds/vowelfile/new" "$work/population.nolva"
cp "$seeds/checkpoint/new" "$work/start.nolvack"
sed 's/^games = 1000/games = 300/' "$seeds/experiment/starts.toml" >"$work/starts.toml"
(cd "$work" && "$build/bin/nolva-sweep" starts.toml -o starts --quiet -j 2 >/dev/null 2>&1)
cp "$work/starts/runs.tsv" "$seeds/tsv/starts-runs.tsv"
cp "$work/starts/final.tsv" "$seeds/tsv/starts-final.tsv"

for dir in "$seeds"/*/; do
  name=$(basename "$dir")
  mkdir -p "$here/corpus/$name"
  cp "$dir"* "$here/corpus/$name/"
  echo "$name: $(ls "$dir" | wc -l) seeds made, $(ls "$here/corpus/$name" | wc -l) in all"
done
