"""How much faster two simulations play in two Python threads than one after
the other (play() releases the interpreter lock).

    PYTHONPATH=build/python /usr/bin/python3 bench/python/threads.py [GAMES] [REPEATS]

Prints the best of REPEATS wall-clock times for both ways and their ratio;
on an idle machine with two free cores the ratio approaches 2.
"""

import os
import sys
import threading
import time

import nolva


def simulations():
    return [nolva.Simulation(seed=seed) for seed in (1, 2)]


def one_after_the_other(games):
    pair = simulations()
    start = time.perf_counter()
    for s in pair:
        s.play(games)
    return time.perf_counter() - start


def side_by_side(games):
    pair = simulations()
    threads = [threading.Thread(target=s.play, args=(games,)) for s in pair]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return time.perf_counter() - start


def main():
    games = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sequential = min(one_after_the_other(games) for _ in range(repeats))
    threaded = min(side_by_side(games) for _ in range(repeats))
    print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; 2 x {games} games, best of {repeats}")
    print(f"one after the other  {sequential:.3f} s")
    print(f"two threads          {threaded:.3f} s")
    print(f"speed-up             {sequential / threaded:.2f}x")


if __name__ == "__main__":
    main()
