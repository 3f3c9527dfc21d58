"""A call with a value it cannot take raises an exception that says why,
whatever the size of the number, and changes nothing."""

import math

import pytest

import nolva
from conftest import read_bytes

# (what, the call, the exception, its message)
BAD_CALLS = [
    ("play 10**20", lambda s, d: s.play(10**20), ValueError,
     "the number of games cannot be more than 9223372036854775807"),
    ("play 2**63", lambda s, d: s.play(2**63), ValueError,
     "the number of games cannot be more than 9223372036854775807"),
    ("play -10**20", lambda s, d: s.play(-10**20), ValueError, "the number of games cannot be negative"),
    ("step 10**20", lambda s, d: s.step(10**20), ValueError,
     "the number of steps cannot be more than 9223372036854775807"),
    ("step -1", lambda s, d: s.step(-1), ValueError, "the number of steps cannot be negative"),
    ("remove_agent 2**70", lambda s, d: s.remove_agent(2**70), IndexError,
     "no agent 1180591620717411303424 (there are 20, numbered from 0)"),
    ("remove_agent -2**70", lambda s, d: s.remove_agent(-2**70), IndexError,
     "no agent -1180591620717411303424 (there are 20, numbered from 0)"),
    ("remove_agent 2**63-1", lambda s, d: s.remove_agent(2**63 - 1), IndexError,
     "no agent 9223372036854775807 (there are 20, numbered from 0)"),
    ("seed 2**70", lambda s, d: nolva.Simulation(seed=2**70), ValueError, "invalid seed 1180591620717411303424"),
    ("open seed -2**70", lambda s, d: nolva.open(d / "x.vow", seed=-2**70), ValueError,
     "invalid seed -1180591620717411303424"),
    ("number_of_cycles 2**70", lambda s, d: s.parameters.__setitem__("number_of_cycles", 2**70), ValueError,
     "number_of_cycles: Please enter an integer between 1 and 50000."),
    ("wav nan", lambda s, d: s.wav(math.nan, 0.5, 0.5, d / "v.wav"), ValueError, "position: Please enter a number."),
    ("wav inf", lambda s, d: s.wav(0.5, math.inf, 0.5, d / "v.wav"), ValueError, "height: Please enter a number."),
    ("wav -inf", lambda s, d: s.wav(0.5, 0.5, -math.inf, d / "v.wav"), ValueError,
     "rounding: Please enter a number."),
    ("wav 10**400", lambda s, d: s.wav(0.5, 0.5, 10**400, d / "v.wav"), ValueError,
     "rounding: Please enter a number."),
    ("wav None", lambda s, d: s.wav(0.5, 0.5, None, d / "v.wav"), TypeError, "rounding is a number, not NoneType"),
]


@pytest.mark.parametrize("call, error, message", [c[1:] for c in BAD_CALLS], ids=[c[0] for c in BAD_CALLS])
def test_bad_calls_say_why_and_change_nothing(tmp_path, call, error, message):
    s = nolva.Simulation(seed=3)
    s.save(tmp_path / "x.vow")
    with pytest.raises(error) as e:
        call(s, tmp_path)
    assert message in str(e.value)
    assert s.games_played == 0 and s.agent_count == 20 and not s.modified
    assert not (tmp_path / "v.wav").exists()


@pytest.mark.parametrize("articulation", ["nan 0.5 0.5", "0.5 inf 0.5", "0.5 0.5 -inf"])
def test_wav_refuses_what_the_runner_refuses(tmp_path, sim_runner, articulation):
    done = sim_runner("-e", f"wav {articulation} {tmp_path}/runner.wav", check=False)
    assert done.stderr.decode() == "nolva-sim: line 1: Please enter a number.\n"
    with pytest.raises(ValueError, match=r": Please enter a number\.$"):
        nolva.Simulation().wav(*[float(x) for x in articulation.split()], tmp_path / "python.wav")
    # A number as text is read by the runner's rule too.
    sim_runner("-e", f"wav 0.25 0.5 1 {tmp_path}/runner.wav")
    nolva.Simulation().wav("0.25", 0.5, 1, tmp_path / "python.wav")
    assert read_bytes(tmp_path / "python.wav") == read_bytes(tmp_path / "runner.wav")
