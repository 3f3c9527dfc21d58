"""Two simulations in two Python threads play at the same time and give the
bytes two runner processes give."""

import faulthandler
import os
import threading

import pytest

import nolva
from conftest import read_bytes

GAMES = 300000
RUNS = [(11, "0.08"), (12, "0.16")]


@pytest.fixture(autouse=True)
def watchdog():
    # A play that kept the interpreter to itself would hang these tests on
    # their logs: the process ends with every thread's stack instead. A bound
    # on failure, never waited for.
    faulthandler.dump_traceback_later(120, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


def playing(simulation):
    # A simulation refuses to be looked at while it plays with the
    # interpreter released.
    try:
        simulation.games_played
        return False
    except RuntimeError:
        return True


class HeldLog:
    """A simulation's game log in a FIFO that this test reads.

    Once a line has come, the simulation is inside play, and it cannot leave
    before its games' lines are read: a play of many more games than a pipe
    holds lines stays inside until drain. That holds a play open without
    watching the clock."""

    def __init__(self, simulation, path):
        self.simulation = simulation
        self.after = f"{path}.after"
        os.mkfifo(path)
        # The log opens a FIFO only when it has a reader; ours blocks once
        # the log is open, so that reading waits for lines.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        simulation.log(path)
        os.set_blocking(fd, True)
        self.reader = os.fdopen(fd, "rb")
        self.lines = 0

    def first_line(self):
        line = self.reader.readline()
        self.lines += 1 if line else 0
        return line

    def release(self):
        """Called by the playing thread when play is over (or failed): the
        log moves to a file, and the FIFO's reader sees its end."""
        self.simulation.log(self.after)
        self.simulation.log()

    def drain(self):
        for _ in self.reader:
            self.lines += 1
        self.reader.close()


def test_two_threads_play_at_once_and_match_two_processes(tmp_path, sim_runner):
    simulations = [nolva.Simulation(seed=seed, formant_noise=noise) for seed, noise in RUNS]
    logs = [HeldLog(s, tmp_path / f"games-{k}.fifo") for k, s in enumerate(simulations)]
    failures = []

    def run(s, log, k):
        try:
            try:
                s.play(GAMES)
            finally:
                log.release()
            s.save(tmp_path / f"thread-{k}.vow")
            s.dump(tmp_path / f"thread-{k}.txt")
            s.measure(tmp_path / f"thread-{k}.tsv")
        except BaseException as e:  # noqa: B902 (reported below)
            failures.append(e)

    threads = [threading.Thread(target=run, args=(s, log, k)) for k, (s, log) in enumerate(zip(simulations, logs))]
    for t in threads:
        t.start()
    # The first simulation's line: it is inside play, held there by its log.
    # The second's: it is inside play too, while the first still is.
    started = [log.first_line() for log in logs]
    both_at_once = all(started) and all(playing(s) for s in simulations)
    drains = [threading.Thread(target=log.drain) for log in logs]
    for d in drains:
        d.start()
    for t in threads + drains:
        t.join()
    assert not failures
    assert both_at_once, "the two simulations never played at the same time"
    assert [log.lines for log in logs] == [GAMES] * len(RUNS), "a game went unlogged"

    batches = ["-e", "multiple 50000"] * (GAMES // 50000)
    for k, (seed, noise) in enumerate(RUNS):
        sim_runner("--seed", str(seed), "-e", f"set formantNoise {noise}", *batches,
                   "-e", f"save {tmp_path}/process-{k}.vow", "-e", f"dump {tmp_path}/process-{k}.txt",
                   "-e", f"measure {tmp_path}/process-{k}.tsv")
        for suffix in ("vow", "txt", "tsv"):
            assert read_bytes(tmp_path / f"thread-{k}.{suffix}") == read_bytes(tmp_path / f"process-{k}.{suffix}")


def test_a_shared_simulation_plays_one_document_at_a_time(tmp_path):
    a = nolva.Simulation(seed=3)
    b = nolva.Simulation(share=a)
    log = HeldLog(a, tmp_path / "games.fifo")
    failures = []

    def play_a():
        try:
            a.play(400000)
        except BaseException as e:  # noqa: B902 (reported below)
            failures.append(e)
        finally:
            log.release()

    t = threading.Thread(target=play_a)
    t.start()
    assert log.first_line(), "the first document did not start playing"
    errors = []
    try:
        b.play(10)
    except RuntimeError as e:
        errors.append(str(e))
    log.drain()
    t.join()
    assert not failures
    assert errors == ["the simulation is playing in another thread"]
    b.play(10)
