"""batch_run gives nolva-sweep's tables for the same experiment, on threads,
processes and a Dask cluster; it goes on in a directory it was stopped in,
keeps what finished when Ctrl-C stops it, and refuses bad experiments."""

import concurrent.futures as cf
import os
import signal
import subprocess

import pytest

import nolva
from conftest import NOLVA_SWEEP, read_bytes

# Two varied parameters (one a range), a tied one, a fixed one, a list of
# seeds: every way the experiment makes runs and names them.
GRID = dict(vary={"formant_noise": {"from": 0.05, "to": 0.15, "step": 0.05}, "lambda": [0.3]},
            tie={"chance_of_dying": {"times": 0.5, "of": "formant_noise"}},
            fixed={"chanceOfNewAgent": 0.01}, seeds=[3, 1], games=1200, measure_every=300, name="grid 'one'")
MERGED = ["final.tsv", "trace.tsv", "systems.tsv", "runs.tsv", "parameters.tsv", "typology.tsv",
          "script-template.txt"]
TABLES = ["final", "trace", "systems", "runs", "parameters", "typology"]


@pytest.fixture(scope="module")
def sweep(tmp_path_factory):
    """nolva-sweep's results for GRID."""
    if not NOLVA_SWEEP:
        pytest.skip("nolva-sweep was not found (set NOLVA_SWEEP)")
    d = tmp_path_factory.mktemp("sweep")
    (d / "grid.toml").write_text(nolva.experiment_text(**GRID))
    subprocess.run([NOLVA_SWEEP, str(d / "grid.toml"), "-o", str(d / "results"), "-j", "2"], check=True,
                   capture_output=True, timeout=600)
    return d


def batch(**arguments):
    # Two of GRID's runs lose their population: the sweep says so, as does batch_run.
    with pytest.warns(UserWarning, match=r"fewer games than asked.*: p2-s3 \(1152\), p3-s3 \(1175\)"):
        return nolva.batch_run(**arguments)


def assert_same_as_sweep(results, directory, sweep):
    expected = nolva.read_sweep(sweep / "results")
    assert len(expected.final) == 6 and len(expected.typology) == 6
    for table in TABLES:
        assert getattr(results, table).equals(getattr(expected, table)), table
    if directory is not None:
        for name in MERGED:
            assert read_bytes(directory / name) == read_bytes(sweep / "results" / name), name


def test_threads_give_the_sweeps_tables(sweep, tmp_path):
    directory = tmp_path / "batch $(x) 'q'"
    assert_same_as_sweep(batch(**GRID, directory=directory), directory, sweep)
    # The same experiment as a file; the default, temporary directory.
    results = batch(experiment=sweep / "grid.toml", workers=2)
    assert results.directory is None
    assert_same_as_sweep(results, None, sweep)


def test_processes_give_the_sweeps_tables(sweep, tmp_path):
    with cf.ProcessPoolExecutor(2) as executor:
        assert_same_as_sweep(batch(**GRID, directory=tmp_path / "b", executor=executor),
                             tmp_path / "b", sweep)


def test_a_dask_cluster_gives_the_sweeps_tables(sweep, tmp_path):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        results = batch(**GRID, directory=tmp_path / "b", executor=client.get_executor())
    assert_same_as_sweep(results, tmp_path / "b", sweep)


class InterruptAfterFirst(cf.ThreadPoolExecutor):
    """One thread; Ctrl-C reaches the process as soon as the first run has
    played, while the second plays."""

    def __init__(self):
        super().__init__(max_workers=1)
        self.count = 0

    def submit(self, *args, **kwargs):
        future = super().submit(*args, **kwargs)
        self.count += 1
        if self.count == 1:
            future.add_done_callback(lambda _: os.kill(os.getpid(), signal.SIGINT))
        return future


def test_ctrl_c_keeps_the_finished_runs_and_a_rerun_goes_on(tmp_path):
    # Runs long enough that a second run not told to stop would be seen
    # finishing.
    grid = dict(vary={"formant_noise": [0.1]}, seeds=2, games=3000000, measure_every=1000000)
    with InterruptAfterFirst() as executor, pytest.warns(UserWarning, match="interrupted: 1 of 2 runs"):
        results = nolva.batch_run(**grid, directory=tmp_path / "b", executor=executor)
    assert results.final.run_id.tolist() == ["p1-s1"] and len(results.runs) == 2
    assert not (tmp_path / "b" / "runs" / "p1-s2").exists()
    again = nolva.batch_run(**grid, directory=tmp_path / "b")
    assert again.final.run_id.tolist() == ["p1-s1", "p1-s2"]
    assert again.final.iloc[:1].equals(results.final)
    assert again.final.games.tolist() == [3000000, 3000000]


def test_a_directory_is_one_experiments_and_one_batchs(tmp_path):
    grid = dict(vary={"formant_noise": [0.1]}, games=200)
    nolva.batch_run(**grid, directory=tmp_path / "b")
    with pytest.raises(ValueError, match="another definition"):
        nolva.batch_run(**dict(grid, games=300), directory=tmp_path / "b")
    (tmp_path / "file").write_text("")
    with pytest.raises(OSError):
        nolva.batch_run(**grid, directory=tmp_path / "file")


def test_progress_bar_when_asked_or_watched(tmp_path, capsys, monkeypatch):
    nolva.batch_run(vary={"formant_noise": [0.1, 0.2]}, games=100, progress=True)
    assert "2/2 runs" in capsys.readouterr().err
    nolva.batch_run(vary={"formant_noise": [0.1, 0.2]}, games=100, progress=False)
    assert capsys.readouterr().err == ""
    # By default only where someone watches: here no terminal, then a notebook's kernel.
    nolva.batch_run(vary={"formant_noise": [0.1, 0.2]}, games=100)
    assert capsys.readouterr().err == ""
    monkeypatch.setitem(__import__("sys").modules, "ipykernel", object())
    nolva.batch_run(vary={"formant_noise": [0.1, 0.2]}, games=100)
    assert "2/2 runs" in capsys.readouterr().err


@pytest.mark.parametrize("arguments, error, message", [
    (dict(vary={"no_such": [1]}, games=100), ValueError, "vary.no_such"),
    (dict(vary={"formant_noise": [7]}, games=100), ValueError, "vary.formantNoise"),
    (dict(vary={"formant_noise": [float("nan")]}, games=100), ValueError, "not a finite number"),
    (dict(vary={"formant_noise": ["0.1"]}, games=100), TypeError, "not str"),
    (dict(vary={"formant_noise": [0.1]}), TypeError, "games="),
    (dict(games=100, name="two\nlines"), ValueError, "name"),
    (dict(games=100, seeds=0), ValueError, "seeds"),
    (dict(games=100, experiment="x.toml"), TypeError, "experiment= takes the place of games"),
    (dict(games=100, executor=object()), TypeError, "concurrent.futures.Executor"),
    (dict(games=100, workers=0), ValueError, "workers"),
    (dict(experiment="/nonexistent/x.toml"), FileNotFoundError, "x.toml"),
])
def test_bad_calls(arguments, error, message):
    with pytest.raises(error, match=message):
        nolva.batch_run(**arguments)
