"""The same steps in nolva-sim and in Python give the same bytes: saved
files, dumps, game logs, WAV files, measurements, state and counters."""

import os

import pandas.testing as pdt
import pytest

import nolva
from conftest import read_bytes

# Births, deaths, ageing, an added and a removed agent, single games,
# continuous steps, parameter changes and a file round trip: every path by
# which the document draws random numbers or changes its population.
RUNNER_SCRIPT = """\
set chanceOfNewAgent 0.02
set chanceOfDying 0.01
set formantNoise 0.15
log on
multiple 3000
add-agent
remove-agent 3
single
step 40
set speedOfAging 0.001
set numberOfCycles 2000
multiple
dump {d}/dump 1.txt
save {d}/a.vow
measure {d}/measure 1.tsv
systems {d}/systems 1.tsv
wav 0.2 0.8 0.1 {d}/vowel.wav
state
stats
open {d}/a.vow
log on
multiple 1500
save {d}/b.vow
dump {d}/dump 2.txt
measure {d}/measure 2.tsv
systems {d}/systems 2.tsv
vowels {d}/vowels.tsv
agents {d}/agents.tsv
state
stats
"""


def python_run(d):
    """RUNNER_SCRIPT, step by step, in Python; gives the two states and
    counters and the two measurements."""
    s = nolva.Simulation(seed=7, chance_of_new_agent=0.02, chanceOfDying=0.01)
    s.parameters["formant_noise"] = "0.15"
    s.log(f"{d}/game log.txt")
    s.play(3000)
    s.add_agent()
    s.remove_agent(3)
    s.single()
    s.step(40)
    s.parameters.update(speed_of_aging=0.001, number_of_cycles=2000)
    s.play()
    s.dump(f"{d}/dump 1.txt")
    s.save(f"{d}/a.vow")
    first = s.measure(f"{d}/measure 1.tsv"), s.systems(f"{d}/systems 1.tsv"), s.state, s.stats
    s.wav(0.2, 0.8, 0.1, f"{d}/vowel.wav")
    with pytest.warns(UserWarning, match="game logging is off"):
        s.open(f"{d}/a.vow")
    s.log(f"{d}/game log.txt")
    s.play(1500)
    s.save(f"{d}/b.vow")
    s.dump(f"{d}/dump 2.txt")
    second = s.measure(f"{d}/measure 2.tsv"), s.systems(f"{d}/systems 2.tsv"), s.state, s.stats
    s.vowels(f"{d}/vowels.tsv")
    return first, second, s.agents


def parse_line(line):
    return dict(field.split("=", 1) for field in line.split("\t"))


def test_same_script_same_bytes(tmp_path, sim_runner):
    # Names with blanks, quotes and shell syntax travel unharmed both ways.
    runner_dir = tmp_path / "runner 'x' $(touch y)"
    python_dir = tmp_path / "python 'x' $(touch y)"
    runner_dir.mkdir()
    python_dir.mkdir()
    script = runner_dir / "script.txt"
    script.write_text(RUNNER_SCRIPT.format(d=runner_dir))
    out = sim_runner("--seed", "7", "--log", str(runner_dir / "game log.txt"), str(script)).stdout.decode()

    first, second, agents = python_run(python_dir)

    pdt.assert_frame_equal(agents, nolva.read_table(runner_dir / "agents.tsv", nolva.sweep.AGENT_TYPES),
                           check_exact=True)
    files = sorted(p.name for p in runner_dir.iterdir() if p.name not in ("script.txt", "agents.tsv"))
    assert files == sorted(p.name for p in python_dir.iterdir())
    assert len(files) == 11
    for name in files:
        assert read_bytes(runner_dir / name) == read_bytes(python_dir / name), name
    assert os.path.getsize(runner_dir / "game log.txt") > 0
    assert not (tmp_path / "y").exists()

    # What Python gives as tables is what the runner's tables hold.
    lines = out.splitlines()
    assert len(lines) == 4
    for (measurement, systems, state, stats), suffix, state_line, stats_line in (
            (first, "1", lines[0], lines[1]), (second, "2", lines[2], lines[3])):
        pdt.assert_frame_equal(measurement, nolva.read_table(runner_dir / f"measure {suffix}.tsv"),
                               check_exact=True)
        pdt.assert_frame_equal(systems, nolva.read_table(runner_dir / f"systems {suffix}.tsv"), check_exact=True)
        printed = parse_line(state_line)
        for key, runner_key in (("agents", "agents"), ("speaker", "speaker"), ("hearer", "hearer"),
                                ("result", "result"), ("speaker_phonemes", "speakerPhonemes"),
                                ("hearer_phonemes", "hearerPhonemes"), ("change", "change")):
            assert state[key] == int(printed[runner_key]), key
        assert state["average_success"] == float(printed["average"])
        assert stats == {k: int(v) for k, v in parse_line(stats_line).items()}


@pytest.mark.parametrize("seed", [0, 1, 4294967295])
def test_seeds_and_defaults_match_the_runner(tmp_path, sim_runner, seed):
    sim_runner("--seed", str(seed), "-e", "multiple 500", "-e", f"save {tmp_path}/runner.vow")
    s = nolva.Simulation(seed=seed)
    s.play(500)
    s.save(tmp_path / "python.vow")
    assert read_bytes(tmp_path / "runner.vow") == read_bytes(tmp_path / "python.vow")


def test_open_as_first_document_matches_the_runner(tmp_path, sim_runner):
    sim_runner("-e", "multiple 800", "-e", f"save {tmp_path}/start.vow")
    sim_runner("--seed", "3", "-e", f"open {tmp_path}/start.vow", "-e", "multiple 700",
               "-e", f"save {tmp_path}/runner.vow")
    s = nolva.open(tmp_path / "start.vow", seed=3)
    assert s.path == str(tmp_path / "start.vow")
    s.play(700)
    s.save(tmp_path / "python.vow")
    assert read_bytes(tmp_path / "runner.vow") == read_bytes(tmp_path / "python.vow")
