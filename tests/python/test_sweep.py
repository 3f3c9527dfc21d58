"""read_sweep gives a sweep's tables with their types and NA, and the runs
in them are what the same steps in Python give."""

import math
import subprocess

import pandas.testing as pdt
import pytest

import nolva
from conftest import NOLVA_SWEEP

EXPERIMENT = """\
name = "small"
games = 600
measure_every = 200
seeds = 2
[vary]
formantNoise = [0.05, 0.15]
numberOfCycles = [5]
[fixed]
chanceOfNewAgent = 0.01
"""


@pytest.fixture(scope="module")
def sweep(tmp_path_factory):
    if not NOLVA_SWEEP:
        pytest.skip("nolva-sweep was not found (set NOLVA_SWEEP)")
    d = tmp_path_factory.mktemp("sweep")
    (d / "small.toml").write_text(EXPERIMENT)
    results = d / "results 'with' blanks"
    subprocess.run([NOLVA_SWEEP, str(d / "small.toml"), "-o", str(results), "-j", "2"], check=True,
                   capture_output=True, timeout=600)
    return results


def test_types_and_shapes(sweep):
    r = nolva.read_sweep(sweep)
    assert len(r.final) == 4 and len(r.trace) == 12 and len(r.runs) == 4
    if r.parameters is not None:
        assert r.parameters.run_id.tolist() == r.final.run_id.tolist()
        assert r.parameters.formant_noise.tolist() == r.final.formant_noise.tolist()
        assert r.parameters.number_of_cycles.dtype == "int64" and (r.parameters.chance_of_new_agent == 0.01).all()
    if r.typology is not None:
        assert r.typology.run_id.tolist() == r.final.run_id.tolist()
        assert r.typology.configuration_share.dtype == "float64"
    assert list(r.final.columns[:5]) == ["experiment", "run_id", "seed", "formant_noise", "number_of_cycles"]
    assert (r.final.experiment == r.final.experiment[0]).all() and (r.trace.experiment == r.final.experiment[0]).all()
    types = r.final.dtypes.astype(str).to_dict()
    assert types == {"experiment": "string", "run_id": "string", "seed": "int64", "formant_noise": "float64",
                     "number_of_cycles": "int64", "games": "int64", "agents": "int64",
                     "average_success": "float64", "vowels_mean": "float64", "vowels_min": "Int64",
                     "vowels_max": "Int64", "categories": "int64", "system_size": "int64",
                     "agents_measured": "int64", "cut_bark": "float64", "success_share": "float64",
                     "games_asked": "int64"}
    assert r.systems.symbol.dtype == "string" and r.systems.share.dtype == "float64"
    assert sorted(r.final.formant_noise.unique()) == [0.05, 0.15]
    assert r.trace.groupby("run_id").games.max().tolist() == [600] * 4


def test_start_files_are_a_text_column(tmp_path):
    # An experiment with several start files: their column is text, in every
    # table, with the files in the experiment's order; the numbers stay numbers.
    if not NOLVA_SWEEP:
        pytest.skip("nolva-sweep was not found (set NOLVA_SWEEP)")
    pops = tmp_path / "pops 'with' $(blanks)"
    pops.mkdir()
    for name in ("zeta.nolva", "alpha.nolva"):
        nolva.Simulation(seed=1).save(str(pops / name))
    (tmp_path / "starts.toml").write_text(
        "games = 100\nmeasure_every = 50\n"
        f'start = ["{pops.name}/zeta.nolva", "{pops.name}/alpha.nolva"]\n'
        "[vary]\nformantNoise = [0.1, 0.2]\n")
    subprocess.run([NOLVA_SWEEP, str(tmp_path / "starts.toml"), "-o", str(tmp_path / "results")], check=True,
                   capture_output=True, timeout=600)
    r = nolva.read_sweep(tmp_path / "results")
    for table in (r.final, r.trace, r.systems, r.runs) + ((r.typology,) if r.typology is not None else ()):
        assert table.start.dtype == "string"
    assert r.runs.start.unique().tolist() == [str(pops / "zeta.nolva"), str(pops / "alpha.nolva")]
    assert list(r.final.columns[3:5]) == ["start", "formant_noise"] and r.final.formant_noise.dtype == "float64"
    assert r.final.groupby("start", sort=False).system_size.count().tolist() == [2, 2]


# Runner commands that only write what the run has become.
OUTPUTS = {"trace", "trace-systems", "systems", "params", "save", "measure", "typology", "agents", "vowels",
           "film", "dump", "state", "stats", "summary", "log", "checkpoint-every"}


def replay(script, seed):
    """A run's script, step by step, in Python."""
    s = nolva.Simulation(seed=seed)
    for line in script.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        command, _, rest = line.partition(" ")
        if command == "set":
            name, value = rest.split()
            s.parameters[name] = value
        elif command == "new":
            s.new(int(rest) if rest else 20)
        elif command == "step":
            s.step(int(rest))
        elif command == "multiple":
            s.play(int(rest) if rest else None)
        elif command not in OUTPUTS:
            pytest.fail(f"the sweep's script uses '{command}', which this test does not replay")
    return s


def test_each_run_is_the_same_steps_in_python(sweep):
    r = nolva.read_sweep(sweep)
    for row in r.final.itertuples():
        s = replay((sweep / "runs" / row.run_id / "script.txt").read_text(), row.seed)
        measured, systems = s.measure(), s.systems()
        # The run's success_share covers the games since its trace's last row,
        # which the replay does not write.
        measured = measured.drop(columns="success_share")
        final = r.final.loc[r.final.run_id == row.run_id, measured.columns].reset_index(drop=True)
        pdt.assert_frame_equal(measured, final, check_exact=True)
        ran = r.systems.loc[r.systems.run_id == row.run_id, systems.columns].reset_index(drop=True)
        pdt.assert_frame_equal(systems, ran, check_exact=True)
        if r.parameters is not None:
            ran = r.parameters[r.parameters.run_id == row.run_id].iloc[0]
            assert all(ran[name] == value for name, value in s.parameters.items() if name in ran)


HEADER = "experiment\trun_id\tseed\tformant_noise\tgames\tagents\taverage_success\tvowels_mean\tvowels_min\tvowels_max\t" \
         "categories\tsystem_size\tagents_measured\tcut_bark\n"


def write_sweep(d, final_rows, extra=None):
    d.mkdir(exist_ok=True)
    (d / "final.tsv").write_text(HEADER + "".join(r + "\n" for r in final_rows))
    (d / "trace.tsv").write_text(HEADER)
    (d / "systems.tsv").write_text("run_id\tseed\tcategory\tsymbol\tshare\n")
    for name, text in (extra or {}).items():
        (d / name).write_text(text)
    return d


def test_na_infinities_and_unknown_tables(tmp_path):
    d = write_sweep(tmp_path / "s", [
        "2024\tp1-s1\t1\t0.1\t100\t0\t1\tNA\tNA\tNA\t0\t0\t0\t1.25",
        "2024\tp1-s2\t2\t1\t100\t3\t0.5\t2.5\t2\t3\t4\t2\t3\tInf",
        "2024\tp1-s3\t3\t0.30000000000000004\t100\t3\t0.5\t2.5\t2\t3\t4\t2\t3\t-Inf",
    ], {"typology.tsv": "run_id\tnearest\tdistance\tcount\tnew_share\nx\tNA\t0.5\t3\t0\ny\tfive\tNA\tNA\tNA\n"})
    r = nolva.read_sweep(d)
    assert r.final.vowels_min.isna().tolist() == [True, False, False]
    assert math.isnan(r.final.vowels_mean[0])
    assert r.final.cut_bark.tolist() == [1.25, math.inf, -math.inf]
    assert r.final.formant_noise[2] == 0.1 + 0.2  # read back to the very double
    assert r.final.formant_noise.dtype == "float64"
    assert r.final.experiment.tolist() == ["2024"] * 3  # a name, even when it looks like a number
    assert r.trace.empty and list(r.trace.columns) == HEADER.split()
    assert r.trace.games.dtype == "int64"
    t = r.typology
    assert t.dtypes.astype(str).tolist() == ["string", "string", "float64", "Int64", "float64"]
    assert t.nearest.isna().tolist() == [True, False] and t["count"].isna().tolist() == [False, True]


@pytest.mark.parametrize("change, error, text", [
    (lambda d: (d / "final.tsv").unlink(), FileNotFoundError, "not a sweep's results directory"),
    (lambda d: (d / "final.tsv").write_text(HEADER + "e\ta\t1\n"), ValueError, "line 2: 3 fields where the header has 14"),
    (lambda d: (d / "final.tsv").write_text(HEADER + "e\ta\t1.5" + "\t1" * 11 + "\n"), ValueError, "column seed"),
    (lambda d: (d / "final.tsv").write_text(HEADER + "e\ta\t1\tzero" + "\t1" * 10 + "\n"), ValueError,
     "column formant_noise"),
    (lambda d: (d / "final.tsv").write_bytes(b"\xff\xfe"), ValueError, "not a table of text"),
    (lambda d: (d / "final.tsv").write_text(""), ValueError, "empty"),
    (lambda d: (d / "final.tsv").write_text("a\ta\n"), ValueError, "not a header row"),
], ids=["missing", "short row", "not whole", "not a number", "binary", "empty", "header"])
def test_damaged_sweeps(tmp_path, change, error, text):
    d = write_sweep(tmp_path / "s", ["e\ta\t1\t0.1" + "\t1" * 10])
    nolva.read_sweep(d)
    change(d)
    with pytest.raises(error, match=text):
        nolva.read_sweep(d)


def test_not_a_directory(tmp_path):
    with pytest.raises(FileNotFoundError):
        nolva.read_sweep(tmp_path / "nothing")
    (tmp_path / "file").write_text("x")
    with pytest.raises(NotADirectoryError):
        nolva.read_sweep(tmp_path / "file")
    with pytest.raises(FileNotFoundError):
        nolva.read_sweep(tmp_path)
