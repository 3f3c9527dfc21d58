"""What the runner does beyond playing, done from Python, gives the runner's
bytes: checkpoints and going on from them, start-from, adding agents, the
parameter table and the typology."""

import pytest

import nolva
from conftest import read_bytes


def test_the_same_bytes_as_the_runner(tmp_path, sim_runner):
    d = tmp_path
    # multiple N keeps N as numberOfCycles, which the files hold: both set it.
    sim_runner("--seed", "5", "-e", "set chanceOfNewAgent 0.02", "-e", "set lambda 0.25", "-e", "multiple 2000",
               "-e", "add-agent 3", "-e", f"checkpoint {d}/r.nolvack", "-e", f"params {d}/r-params.tsv",
               "-e", f"typology {d}/r-typology.tsv", "-e", "multiple 700", "-e", f"save {d}/r-end.vow")
    sim_runner("--seed", "11", "-e", f"open {d}/r.nolvack", "-e", "multiple 700", "-e", f"save {d}/r-open.vow")
    sim_runner("--seed", "11", "-e", f"start-from {d}/r.nolvack", "-e", "multiple 700",
               "-e", f"save {d}/r-start.vow")

    s = nolva.Simulation(seed=5, chance_of_new_agent=0.02, **{"lambda": 0.25})
    s.parameters["number_of_cycles"] = 2000
    s.play()
    s.add_agent(3)
    s.checkpoint(d / "p.nolvack")
    params = s.params(d / "p-params.tsv")
    typology = s.typology(d / "p-typology.tsv")
    s.parameters["number_of_cycles"] = 700
    s.play()
    s.save(d / "p-end.vow")
    opened = nolva.open(d / "p.nolvack", seed=11)
    opened.parameters["number_of_cycles"] = 700
    opened.play()
    opened.save(d / "p-open.vow")
    started = nolva.start_from(d / "p.nolvack", seed=11)
    started.parameters["number_of_cycles"] = 700
    started.play()
    started.save(d / "p-start.vow")

    for name in ("nolvack", "-params.tsv", "-typology.tsv", "-end.vow", "-open.vow", "-start.vow"):
        sep = "." if name == "nolvack" else ""
        assert read_bytes(d / f"p{sep}{name}") == read_bytes(d / f"r{sep}{name}"), name
    # A checkpoint goes on as if never stopped; a start from it, on its own generator.
    assert read_bytes(d / "p-open.vow") == read_bytes(d / "p-end.vow")
    assert read_bytes(d / "p-start.vow") != read_bytes(d / "p-end.vow")
    assert params.equals(nolva.read_table(d / "r-params.tsv", {"parameter": "text", "value": "float"}))
    assert params.set_index("parameter").value["lambda"] == 0.25
    assert typology["rank"].tolist() == list(range(1, len(typology) + 1)) and len(typology) > 100
    assert typology.distance_bark.is_monotonic_increasing and typology.distance_bark.dtype == "float64"
    # A start replaces the document and takes the generator as it stands.
    again = nolva.Simulation(seed=11)
    again.start_from(d / "p.nolvack")
    assert again.games_played == 2000 and again.agent_count == nolva.open(d / "p.nolvack").agent_count


@pytest.mark.parametrize("count, error", [(-1, ValueError), (5001, ValueError), (10**40, ValueError),
                                          (1.0, TypeError), (True, TypeError)])
def test_adding_agents_refuses_bad_counts(count, error):
    s = nolva.Simulation()
    with pytest.raises(error):
        s.add_agent(count)
    assert s.agent_count == 20
    s.add_agent(0)
    s.add_agent()
    assert s.agent_count == 21


def test_start_from_a_missing_or_foreign_file(tmp_path):
    s = nolva.Simulation()
    with pytest.raises(FileNotFoundError):
        s.start_from(tmp_path / "none.nolvack")
    (tmp_path / "foreign").write_bytes(b"\x00garbage" * 10)
    with pytest.raises(ValueError):
        s.start_from(tmp_path / "foreign")
    assert s.agent_count == 20
    with pytest.raises(OSError):
        s.checkpoint(tmp_path / "no such folder" / "c.nolvack")


def test_the_film_is_the_runners(tmp_path, sim_runner):
    sim_runner("--seed", "6", "-e", "set chanceOfNewAgent 0.02", "-e", f"film {tmp_path}/r.film 300",
               "-e", "multiple 1000", "-e", "single", "-e", "step 250", "-e", "film off", "-e", "multiple 300")
    s = nolva.Simulation(seed=6, chance_of_new_agent=0.02)
    s.film(tmp_path / "p.film", 300)
    s.parameters["number_of_cycles"] = 1000
    s.play()
    s.single()
    s.step(250)
    s.film(None)
    s.play(300)
    film = read_bytes(tmp_path / "p.film")
    assert film == read_bytes(tmp_path / "r.film") and len(film) > 1000
    # A second film of the same file from another simulation would mix them.
    s.film(tmp_path / "p.film", 10)
    with pytest.raises(OSError):
        nolva.Simulation().film(tmp_path / "p.film", 10)
    (tmp_path / "table.tsv").write_text("games\n1\n")
    with pytest.raises(OSError, match="something other than film"):
        nolva.Simulation().film(tmp_path / "table.tsv", 10)
    with pytest.raises(ValueError):
        nolva.Simulation().film(tmp_path / "new.film", 0)


def test_the_typology_beside_each_world_is_the_runners(tmp_path, sim_runner):
    sim_runner("--seed", "5", "-e", "multiple 2000", "-e", f"typology --world phoible-families {tmp_path}/r.tsv")
    s = nolva.Simulation(seed=5)
    s.parameters["number_of_cycles"] = 2000
    s.play()
    families = s.typology(tmp_path / "p.tsv", world="phoible-families")
    assert read_bytes(tmp_path / "p.tsv") == read_bytes(tmp_path / "r.tsv")
    assert len(families) > 2000 and len(s.typology()) == 451
    assert families.normalised_distance_bark.dtype == "float64" and str(families.heights.dtype) in ("int64", "Int64")
    with pytest.raises(ValueError, match="not one of upsid, phoible, phoible-families"):
        s.typology(world="mars")
