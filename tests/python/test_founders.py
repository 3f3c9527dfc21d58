"""A new document of any number of founders, as the runner's `new N` makes it."""

import pytest

import nolva


@pytest.mark.parametrize("founders", [0, 1, 7, 20, 21])
def test_new_makes_the_runners_founders(sim_runner, tmp_path, founders):
    sim_runner("--seed", "3", "-e", f"new {founders}", "-e", f"agents {tmp_path}/runner.tsv")
    s = nolva.Simulation(seed=3)
    s.new(agents=founders)
    s._table("agents", f"{tmp_path}/python.tsv")
    assert (tmp_path / "python.tsv").read_bytes() == (tmp_path / "runner.tsv").read_bytes()
    assert s.agent_count == founders


def test_the_first_document_takes_its_founders():
    default, twenty, seven = nolva.Simulation(seed=4), nolva.Simulation(seed=4, agents=20), \
        nolva.Simulation(seed=4, agents=7)
    assert default.agents.equals(twenty.agents)
    assert seven.agent_count == 7
    assert seven.agents[["x", "y"]].equals(nolva.Simulation(seed=4, agents=7).agents[["x", "y"]])


@pytest.mark.parametrize("agents", [-1, 5001, 2.0, True, "20", None])
def test_a_number_of_founders_that_is_none_is_refused(agents):
    with pytest.raises(ValueError, match="invalid number of agents"):
        nolva.Simulation(agents=agents)
    s = nolva.Simulation(agents=3)
    with pytest.raises(ValueError, match="invalid number of agents"):
        s.new(agents)
    assert s.agent_count == 3
