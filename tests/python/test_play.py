"""Playing: Ctrl-C stops a long batch between games and keeps the games
played; the tables describe the population."""

import subprocess
import sys
import textwrap

import pandas as pd
import pytest

import nolva
from conftest import read_bytes

INTERRUPTED = textwrap.dedent("""
    import os, signal, sys, threading, time
    import nolva
    s = nolva.Simulation(seed=1)
    threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
    try:
        s.play(10**9)
    except KeyboardInterrupt:
        print(s.games_played)
        s.save(sys.argv[1])
        sys.exit(0)
    sys.exit("play ended without the interrupt")
""")


def test_ctrl_c_stops_between_games_and_keeps_them(tmp_path, sim_runner):
    done = subprocess.run([sys.executable, "-c", INTERRUPTED, str(tmp_path / "python.vow")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    games = int(done.stdout)
    assert 0 < games < 10**9
    # What stayed is exactly that many games of the runner.
    commands = []
    left = games
    while left:
        batch = min(left, 50000)
        commands += ["-e", f"multiple {batch}"]
        left -= batch
    sim_runner(*commands, "-e", f"save {tmp_path}/runner.vow")
    assert read_bytes(tmp_path / "runner.vow") == read_bytes(tmp_path / "python.vow")


def test_long_play_is_one_batch():
    # More games than one batch of the dialog holds, and none.
    s = nolva.Simulation()
    s.play(0)
    assert s.games_played == 0
    s.play(60000)
    assert s.games_played == 60000
    assert s.parameters["number_of_cycles"] == 100
    assert s.state["change"] == 0


def test_tables_describe_the_population():
    s = nolva.Simulation(seed=2, chance_of_new_agent=0.05)
    s.play(2000)
    vowels = s.vowels()
    agents = s.agents
    assert list(vowels.columns) == ["agent", "vowel", "position", "height", "rounding", "f1_hz", "f2_hz", "f3_hz",
                                    "f4_hz", "f1_bark", "f2_prime_bark", "symbol", "uses", "successes", "category"]
    assert list(agents.columns) == ["agent", "x", "y", "age_games", "step_size", "vowels"]
    assert len(agents) == s.agent_count == s.state["agents"] > 20
    assert vowels.groupby("agent").size().reindex(agents.agent, fill_value=0).tolist() == agents.vowels.tolist()
    assert vowels.agent.dtype == "int64" and vowels.f1_hz.dtype == "float64" and vowels.category.dtype == "Int64"
    assert ((vowels.successes <= vowels.uses) & vowels.position.between(0, 1)).all()
    assert (vowels.f1_hz < vowels.f2_hz).all()
    m = s.measure()
    assert len(m) == 1 and m.games[0] == 2000 and m.agents[0] == len(agents)
    assert m.vowels_mean[0] == pytest.approx(agents.vowels.mean())
    systems = s.systems()
    assert len(systems) == m.categories[0]
    assert (systems.category == range(1, len(systems) + 1)).all()
    assert systems.symbol.dtype == "string"
    # Every vowel lies in one of the categories.
    assert set(vowels.category) == set(systems.category)


def test_an_empty_population_measures_with_na(tmp_path):
    s = nolva.Simulation()
    for _ in range(20):
        s.remove_agent(0)
    assert s.agents.empty and s.vowels().empty
    m = s.measure()
    assert m.agents[0] == 0 and m.vowels_min.isna()[0] and pd.isna(m.vowels_mean[0])
    s.play(10)  # nobody to play: nothing happens
    assert s.games_played == 0
    m.to_csv(tmp_path / "m.tsv", sep="\t", index=False, na_rep="NA")
    s.measure(tmp_path / "runner-style.tsv")
    assert read_bytes(tmp_path / "runner-style.tsv").split(b"\n")[1].split(b"\t")[4] == b"NA"
    pd.testing.assert_frame_equal(nolva.read_table(tmp_path / "runner-style.tsv"), m, check_exact=True)


def test_help_and_repr():
    s = nolva.Simulation()
    assert "Ctrl-C" in nolva.Simulation.play.__doc__
    assert repr(s) == "<nolva.Simulation: 20 agents, 0 games>"
    assert nolva.__version__


def test_a_simulation_draws_its_vowel_space():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    s = nolva.Simulation(seed=1, formant_noise=0.1)
    s.play(8000)
    figure = s.plot()
    ax = figure.axes[0]
    # Every vowel is drawn, and every category's symbol.
    assert sum(len(c.get_offsets()) for c in ax.collections[1:]) == len(s.vowels())
    assert sorted(t.get_text() for t in ax.texts) == sorted(s.systems().symbol)
    # Front to the left, high at the top.
    assert ax.get_xlim()[0] > ax.get_xlim()[1] and ax.get_ylim()[0] > ax.get_ylim()[1]
    png = s._repr_png_()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 2)
    assert s.plot(ax=axes[1]) is fig and axes[1].texts
    plt.close(fig)


def test_help_lists_what_the_package_offers():
    # help(nolva) shows the package's docstring: every name it exports is
    # in it, and every call says what it raises.
    import inspect
    for name in nolva.__all__:
        assert name in nolva.__doc__, name
    calls = [getattr(nolva, n) for n in nolva.__all__ if inspect.isfunction(getattr(nolva, n))]
    calls += [m for n, m in inspect.getmembers(nolva.Simulation, inspect.isfunction) if not n.startswith("_")]
    undocumented = [c.__qualname__ for c in calls if not inspect.getdoc(c)]
    assert not undocumented
    silent = [c.__qualname__ for c in calls if "Error" not in inspect.getdoc(c)
              and c.__name__ in ("open", "start_from", "batch_run", "read_table", "read_sweep", "formants",
                                 "percept", "distance", "symbol", "film", "add_agent", "remove_agent", "play",
                                 "checkpoint", "typology")]
    assert not silent
