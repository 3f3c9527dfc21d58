"""Two simulations in two Python threads play at the same time and give the
bytes two runner processes give."""

import threading
import time

import nolva
from conftest import read_bytes

GAMES = 300000
RUNS = [(11, "0.08"), (12, "0.16")]


def playing(simulation):
    # A simulation refuses to be looked at while it plays with the
    # interpreter released: that refusal is how the test sees it playing.
    try:
        simulation.games_played
        return False
    except RuntimeError:
        return True


def test_two_threads_play_at_once_and_match_two_processes(tmp_path, sim_runner):
    simulations = [nolva.Simulation(seed=seed, formant_noise=noise) for seed, noise in RUNS]
    barrier = threading.Barrier(len(RUNS))
    failures = []

    def run(s, k):
        try:
            barrier.wait()
            s.play(GAMES)
            s.save(tmp_path / f"thread-{k}.vow")
            s.dump(tmp_path / f"thread-{k}.txt")
            s.measure(tmp_path / f"thread-{k}.tsv")
        except BaseException as e:  # noqa: B902 (reported below)
            failures.append(e)

    threads = [threading.Thread(target=run, args=(s, k)) for k, s in enumerate(simulations)]
    for t in threads:
        t.start()
    both_at_once = False
    while any(t.is_alive() for t in threads) and not both_at_once:
        both_at_once = all(playing(s) for s in simulations)
        time.sleep(0.0005)
    for t in threads:
        t.join()
    assert not failures
    assert both_at_once, "the two simulations never played at the same time"

    batches = ["-e", "multiple 50000"] * (GAMES // 50000)
    for k, (seed, noise) in enumerate(RUNS):
        sim_runner("--seed", str(seed), "-e", f"set formantNoise {noise}", *batches,
                   "-e", f"save {tmp_path}/process-{k}.vow", "-e", f"dump {tmp_path}/process-{k}.txt",
                   "-e", f"measure {tmp_path}/process-{k}.tsv")
        for suffix in ("vow", "txt", "tsv"):
            assert read_bytes(tmp_path / f"thread-{k}.{suffix}") == read_bytes(tmp_path / f"process-{k}.{suffix}")


def test_a_shared_simulation_plays_one_document_at_a_time():
    a = nolva.Simulation(seed=3)
    b = nolva.Simulation(share=a)
    started = threading.Event()
    errors = []

    def play_a():
        started.set()
        a.play(400000)

    t = threading.Thread(target=play_a)
    t.start()
    started.wait()
    while t.is_alive():
        try:
            b.play(10)
        except RuntimeError as e:
            errors.append(str(e))
            break
    t.join()
    assert errors == ["the simulation is playing in another thread"]
    b.play(10)
