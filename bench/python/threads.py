"""How much faster two simulations play in two Python threads than one after
the other (play() releases the interpreter lock), beside two processes.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/threads.py [GAMES] [REPEATS]

Prints the best of REPEATS wall-clock times for each way, the speed-up over
one after the other, and the cores the threads kept busy (processor time
over wall-clock time). On an idle machine with two free cores the speed-up
approaches 2; on a loaded one, threads and processes get what the machine
has left, alike.
"""

import multiprocessing
import os
import sys
import threading
import time

import nolva


def play(seed, games):
    nolva.Simulation(seed=seed).play(games)


def one_after_the_other(games):
    start = time.perf_counter()
    for seed in (1, 2):
        play(seed, games)
    return time.perf_counter() - start, None


def two_threads(games):
    threads = [threading.Thread(target=play, args=(seed, games)) for seed in (1, 2)]
    start, cpu = time.perf_counter(), time.process_time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.perf_counter() - start
    return wall, (time.process_time() - cpu) / wall


def two_processes(games):
    processes = [multiprocessing.Process(target=play, args=(seed, games)) for seed in (1, 2)]
    start = time.perf_counter()
    for p in processes:
        p.start()
    for p in processes:
        p.join()
    return time.perf_counter() - start, None


def main():
    games = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; 2 x {games} games, best of {repeats}")
    sequential = None
    for name, way in (("one after the other", one_after_the_other), ("two threads", two_threads),
                      ("two processes", two_processes)):
        wall, cores = min(way(games) for _ in range(repeats))
        sequential = sequential or wall
        busy = f", {cores:.2f} cores busy" if cores is not None else ""
        print(f"{name:20} {wall:.3f} s  speed-up {sequential / wall:.2f}x{busy}")


if __name__ == "__main__":
    main()
