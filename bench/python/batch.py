"""How fast nolva.batch_run plays a grid on N threads, beside one run alone
and beside nolva-sweep -j N on the same grid, in one go.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/batch.py [N] [GAMES] [REPEATS]

The grid has 2 N runs of GAMES games each (default N = 4, GAMES = 200000).
Prints the best of REPEATS wall-clock times: one run alone (the speed of
one), batch_run with N threads, nolva-sweep -j N (NOLVA_SWEEP, or the one in
build/bin), each as runs per second and as a multiple of one run's speed; on
an idle machine with N free cores the threads reach nearly N. Both write
the same tables, which it checks.
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

import nolva

HERE = os.path.dirname(os.path.abspath(__file__))


def grid(n, games):
    return dict(vary={"formant_noise": [0.1, 0.15]}, seeds=n, games=games, measure_every=games // 10,
                name="bench")


def best(repeats, action):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    sweep = os.environ.get("NOLVA_SWEEP") or os.path.join(HERE, "..", "..", "build", "bin", "nolva-sweep")
    work = tempfile.mkdtemp(prefix="nolva-bench-batch-")
    try:
        experiment = os.path.join(work, "bench.toml")
        with open(experiment, "w") as f:
            f.write(nolva.experiment_text(**grid(n, games)))
        runs = 2 * n
        print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; {runs} runs of {games} games, "
              f"{n} at a time, best of {repeats}")

        def one():
            nolva.batch_run(**dict(grid(1, games), vary={"formant_noise": [0.1]}), workers=1, progress=False)

        def threads():
            shutil.rmtree(os.path.join(work, "batch"), ignore_errors=True)
            nolva.batch_run(**grid(n, games), directory=os.path.join(work, "batch"), workers=n, progress=False)

        def sweeping():
            shutil.rmtree(os.path.join(work, "sweep"), ignore_errors=True)
            subprocess.run([sweep, experiment, "-o", os.path.join(work, "sweep"), "-j", str(n)], check=True,
                           capture_output=True)

        alone = best(repeats, one)
        print(f"{'one run alone':24} {alone:.3f} s  {1 / alone:.2f} runs/s")
        for name, action in ((f"batch_run, {n} threads", threads), (f"nolva-sweep -j {n}", sweeping)):
            wall = best(repeats, action)
            print(f"{name:24} {wall:.3f} s  {runs / wall:.2f} runs/s  {runs * alone / wall:.2f} x one run")
        same = all(filecmp.cmp(os.path.join(work, "batch", t), os.path.join(work, "sweep", t), shallow=False)
                   for t in ("final.tsv", "trace.tsv", "systems.tsv", "parameters.tsv"))
        print("the tables are the same" if same else "THE TABLES DIFFER")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
