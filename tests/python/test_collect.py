"""Simulation.play(games, measure_every=K) gives what the runner's traces
started just before the same games write, and the population at each
measurement; measuring changes no game."""

import pytest

import nolva
from conftest import read_bytes

SETTINGS = dict(chance_of_new_agent=0.02, chance_of_dying=0.01, formant_noise=0.15)


def test_the_trace_is_the_runners(tmp_path, sim_runner):
    sim_runner("--seed", "4", *[f"-e set {k} {v}" for k, v in
                                (("chanceOfNewAgent", 0.02), ("chanceOfDying", 0.01), ("formantNoise", 0.15))],
               "-e", f"trace {tmp_path}/t.tsv 700", "-e", f"trace-systems {tmp_path}/c.tsv 700",
               "-e", "multiple 3000", "-e", "trace off", "-e", "trace-systems off",
               # A second play counts its own K games, as a trace started again does.
               "-e", f"trace {tmp_path}/t2.tsv 400", "-e", "multiple 1000",
               "-e", f"save {tmp_path}/runner.vow")
    s = nolva.Simulation(seed=4, **SETTINGS)
    collected = s.play(3000, measure_every=700, categories=True)
    second = s.play(1000, 400)
    s.save(tmp_path / "python.vow")
    assert read_bytes(tmp_path / "python.vow") == read_bytes(tmp_path / "runner.vow")
    assert collected.trace.games.tolist() == [700, 1400, 2100, 2800]
    assert collected.trace.equals(nolva.read_table(tmp_path / "t.tsv"))
    assert collected.categories.equals(nolva.read_table(tmp_path / "c.tsv"))
    assert second.equals(nolva.read_table(tmp_path / "t2.tsv"))
    assert collected.agents is None and collected.vowels is None


def test_agents_and_vowels_at_each_measurement():
    s = nolva.Simulation(seed=2, **SETTINGS)
    collected = s.play(1500, measure_every=500, agents=True, vowels=True)
    alone = nolva.Simulation(seed=2, **SETTINGS)
    alone.play(1500)
    # The last measurement is the population the play ended with.
    last = collected.agents[collected.agents.games == 1500].drop(columns="games").reset_index(drop=True)
    assert last.equals(s.agents) and s.agents.equals(alone.agents)
    vowels = collected.vowels[collected.vowels.games == 1500].drop(columns="games").reset_index(drop=True)
    assert vowels.equals(s.vowels())
    assert sorted(set(collected.vowels.games)) == [500, 1000, 1500]
    assert collected.categories is None
    assert collected.agents.games.dtype == "int64" and collected.vowels.category.dtype == s.vowels().category.dtype


@pytest.mark.parametrize("games, every, rows", [(100, 1, 100), (99, 100, 0), (0, 5, 0)])
def test_rows_fall_every_k_games(games, every, rows):
    trace = nolva.Simulation(seed=1).play(games, measure_every=every)
    assert len(trace) == rows and list(trace.columns) == list(nolva.Simulation().measure().columns)
    assert trace.games.tolist() == list(range(every, games + 1, every))[:rows]


@pytest.mark.parametrize("arguments, error", [
    (dict(measure_every=0), ValueError),
    (dict(measure_every=-5), ValueError),
    (dict(measure_every=2.5), TypeError),
    (dict(measure_every=True), TypeError),
    (dict(categories=True), TypeError),
    (dict(measure_every=10**30), ValueError),
])
def test_bad_measure_every(arguments, error):
    s = nolva.Simulation()
    with pytest.raises(error):
        s.play(10, **arguments)
    assert s.games_played == 0
