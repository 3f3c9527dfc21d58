#!/usr/bin/env python3
"""Side-by-side speed of two builds of nolva-sim.

    bench/compare-builds.py OLD_NOLVA_SIM NEW_NOLVA_SIM [--runs N] [--case NAME]

Runs each case with the two builds in alternation (old first on even runs,
new first on odd ones), so that both meet the same load on a shared machine,
each run in a fresh directory, and checks that both print exactly the same
and leave exactly the same files there (game log, saves, dumps, WAV files,
tables). Prints, per case, the median processor time (user + system) of each
build, the median of the per-pair ratios old/new, their range, and each
build's peak resident set size.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

CASES = {
    "default-50000": ["multiple 50000", "state", "stats"],
    # The runner's own game loop, as every sweep run plays it.
    "step-50000": ["step 50000", "state", "stats"],
    "1000-agents-births-deaths-20000": ["add-agent"] * 980
    + [
        "set chanceOfNewAgent 0.02",
        "set chanceOfDying 0.01",
        "set speedOfAging 0.01",
        "multiple 20000",
        "state",
        "stats",
    ],
    "5000-agents-2000-games": ["add-agent"] * 4980 + ["multiple 2000", "state", "stats"],
    "add-4980-agents": ["add-agent"] * 4980 + ["state"],
    # Births, deaths and ageing, agents added and removed, parameters changed
    # between batches, files saved and opened again, the game log, dumps, a
    # WAV file and the measurement's tables: every byte must agree.
    "mixed-files": [
        "log on",
        "set chanceOfNewAgent 0.02",
        "set chanceOfDying 0.01",
        "set speedOfAging 0.01",
        "set stepSizeOld 0.005",
        "multiple 5000",
        "state",
        "stats",
        "add-agent",
        "add-agent",
        "remove-agent 3",
        "remove-agent 0",
        "set formantNoise 0.13",
        "set probNewPhoneme 0.05",
        "step 700",
        "single",
        "state",
        "summary",
        "save a.nolva",
        "dump a.txt",
        "wav 0.2 0.8 0.1 v.wav",
        "measure m.tsv",
        "systems s.tsv",
        "trace t.tsv 50",
        "open a.nolva",
        "log on",
        "set lambda 0.5",
        "multiple 2000",
        "state",
        "stats",
        "save b.nolva",
        "dump b.txt",
        "new",
        "log on",
        "set articulatorNoise 0.05",
        "set distanceImportance 2",
        "set distanceThreshold 0.5",
        "set qualityLimit 0.8",
        "set probCleanUp 0.5",
        "multiple 3000",
        "trace off",
        "summary",
        "state",
        "save c.nolva",
        "open c.nolva",
        "log on",
        "set chanceOfDying 0.2",
        "set numberOfCycles 300",
        "multiple",
        "set chanceOfDying 0",
        "set chanceOfNewAgent 1",
        "multiple 200",
        "save d.nolva",
        "dump d.txt",
        "measure",
        "systems",
        "stats",
    ],
}


def run(sim, script, work):
    # GNU time measures the peak memory: a child forked straight from this
    # interpreter would count the interpreter's own pages as its peak. The
    # processor time of the wait includes that of time's own child.
    peak_file = os.path.join(work, "peak")
    here = os.path.join(work, "run")
    shutil.rmtree(here, ignore_errors=True)
    os.mkdir(here)
    command = ["/usr/bin/time", "-f", "%M", "-o", peak_file, sim, "--quiet", "--log", "Log.txt", script]
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=null, cwd=here)
        out = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"compare-builds: {sim} failed with status {os.waitstatus_to_exitcode(status)}")
    with open(peak_file) as f:
        peak_kib = float(f.read().split()[-1])
    files = {}
    for name in sorted(os.listdir(here)):
        with open(os.path.join(here, name), "rb") as f:
            files[name] = f.read()
    return (out, files), usage.ru_utime + usage.ru_stime, peak_kib / 1024.0


def main():
    parser = argparse.ArgumentParser(description="Side-by-side speed of two nolva-sim builds.")
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    args = parser.parse_args()
    # Each run has a directory of its own as its working directory.
    args.old = os.path.abspath(args.old)
    args.new = os.path.abspath(args.new)

    with tempfile.TemporaryDirectory() as work:
        print("case\truns\told_cpu_s\tnew_cpu_s\tspeedup_median\tspeedup_min\tspeedup_max\told_peak_mib\tnew_peak_mib")
        for name in args.case or CASES:
            script = os.path.join(work, name + ".txt")
            with open(script, "w") as f:
                f.write("\n".join(CASES[name]) + "\n")
            times = {"old": [], "new": []}
            peaks = {"old": 0.0, "new": 0.0}
            outputs = {}
            for k in range(args.runs):
                order = ("old", "new") if k % 2 == 0 else ("new", "old")
                for which in order:
                    out, cpu, peak = run(getattr(args, which), script, work)
                    times[which].append(cpu)
                    peaks[which] = max(peaks[which], peak)
                    outputs.setdefault(which, out)
                    if out != outputs[which]:
                        sys.exit(f"compare-builds: {name}: {which} build printed different results between runs")
            if outputs["old"][0] != outputs["new"][0]:
                sys.exit(f"compare-builds: {name}: the two builds print different results")
            if outputs["old"][1] != outputs["new"][1]:
                differ = sorted(k for k in set(outputs["old"][1]) | set(outputs["new"][1])
                                if outputs["old"][1].get(k) != outputs["new"][1].get(k))
                sys.exit(f"compare-builds: {name}: the two builds leave different files: {', '.join(differ)}")
            ratios = [o / n for o, n in zip(times["old"], times["new"]) if n > 0]
            print(
                f"{name}\t{args.runs}\t{statistics.median(times['old']):.4f}\t{statistics.median(times['new']):.4f}\t"
                f"{statistics.median(ratios):.2f}\t{min(ratios):.2f}\t{max(ratios):.2f}\t"
                f"{peaks['old']:.1f}\t{peaks['new']:.1f}",
                flush=True,
            )


if __name__ == "__main__":
    main()
