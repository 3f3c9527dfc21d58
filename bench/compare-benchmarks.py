#!/usr/bin/env python3
"""Side-by-side Google Benchmark results of two builds.

    bench/compare-benchmarks.py OLD_BENCH NEW_BENCH [--filter REGEX] [--runs N]

Runs the two benchmark programs in alternation (old first on even runs, new
first on odd ones), so that both meet the same load on a shared machine, each
time with the same filter. Prints, per benchmark, the median processor time
per iteration of each build, the median of the per-pair ratios old/new (above
1: the new build is faster) and their range.
"""

import argparse
import json
import statistics
import subprocess
import sys


def run(bench, pattern):
    command = [bench, "--benchmark_format=json", "--benchmark_filter=" + pattern]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if result.returncode != 0:
        sys.exit(f"compare-benchmarks: {bench} failed with status {result.returncode}")
    times = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            times[b["name"]] = b["cpu_time"]
    return times


def main():
    parser = argparse.ArgumentParser(description="Side-by-side Google Benchmark results of two builds.")
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default=".")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    samples = {"old": {}, "new": {}}
    for k in range(args.runs):
        for which in ("old", "new") if k % 2 == 0 else ("new", "old"):
            for name, t in run(getattr(args, which), args.filter).items():
                samples[which].setdefault(name, []).append(t)

    print("benchmark\truns\told_cpu\tnew_cpu\tspeedup_median\tspeedup_min\tspeedup_max")
    for name in samples["old"]:
        old, new = samples["old"][name], samples["new"].get(name)
        if not new:
            print(f"{name}\tmissing in the new build")
            continue
        ratios = [o / n for o, n in zip(old, new)]
        print(f"{name}\t{len(ratios)}\t{statistics.median(old):.4g}\t{statistics.median(new):.4g}\t"
              f"{statistics.median(ratios):.2f}\t{min(ratios):.2f}\t{max(ratios):.2f}")


if __name__ == "__main__":
    main()
