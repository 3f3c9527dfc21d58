#!/usr/bin/python3
"""Checks the handbook's reference against the programs of a build, so that
the handbook fails the tests when the code moves:

- every table's columns (reference/tables.md, each table after a comment
  `<!-- columns: KEY... -->`) against the header the programs write for a
  small run and a small sweep, column by column and in order;
- the runner's commands (reference/runner.md, a label `(command-NAME)=` each)
  against the commands `nolva-sim --help` lists, both ways;
- the experiment file's keys (reference/experiments.md, a label `(key-NAME)=`
  each) against the keys the experiment reader knows (cli/Experiment.cpp);
- the parameter table (model.md, after `<!-- parameters -->`): names and
  start-up values against `nolva-sim -e params`, each range against what
  `set` accepts and refuses at its two ends.

    check_reference.py BUILD_DIR [SOURCE_DIR]
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FIXTURE = """name = "check"
games = 300
measure_every = 100
seeds = 1
[vary]
formantNoise = [0.1]
"""
VARIED = ["formant_noise"]


def run(args, cwd, check=True):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, env=env, timeout=300)
    if check and done.returncode != 0:
        sys.exit(f"check_reference.py: {' '.join(args)}: exit status {done.returncode}: {done.stderr.strip()}")
    return done


def headers(build, work):
    """The header of every table the programs write, by key."""
    sim = str(build / "bin" / "nolva-sim")
    sweep = str(build / "bin" / "nolva-sweep")
    run([sim, "--quiet", "-e", "trace trace.tsv 100", "-e", "trace-systems trace-systems.tsv 100",
         "-e", "multiple 300", "-e", "measure measure.tsv", "-e", "systems systems.tsv",
         "-e", "agents agents.tsv", "-e", "vowels vowels.tsv", "-e", "typology typology.tsv",
         "-e", "params params.tsv"], work)
    (work / "check.toml").write_text(FIXTURE)
    run([sweep, "--quiet", "-j", "1", "check.toml", "-o", "results"], work)
    run([sweep, "typology", "results", "--world", "phoible"], work)
    found = {}
    for name in ["measure", "trace", "trace-systems", "systems", "agents", "vowels", "typology", "params"]:
        found[f"sim:{name}"] = work / f"{name}.tsv"
    results = work / "results"
    for table in ["final", "trace", "systems", "typology", "typology-phoible", "parameters", "runs"]:
        found[f"sweep:{table}.tsv"] = results / f"{table}.tsv"
    run_dir = next((results / "runs").iterdir())
    for table in ["final", "trace", "systems", "categories", "agents", "vowels", "parameters"]:
        found[f"sweep:runs/{table}.tsv"] = run_dir / f"{table}.tsv"
    return {key: path.read_text(encoding="utf-8").split("\n", 1)[0].split("\t") for key, path in found.items()}


def documented_tables(page):
    """(line number, keys, cells of the first column) of every marked table."""
    lines = page.read_text(encoding="utf-8").splitlines()
    tables = []
    for number, line in enumerate(lines):
        marker = re.fullmatch(r"<!-- columns: (.+) -->", line.strip())
        if not marker:
            continue
        rows = []
        at = number + 1
        while at < len(lines) and not lines[at].startswith("|"):
            at += 1
        for row in lines[at + 2:]:
            if not row.startswith("|"):
                break
            rows.append(row.split("|")[1].strip())
        tables.append((number + 1, marker.group(1).split(), rows))
    return tables


def expand(cells, found):
    """The column names a table's first column stands for: `name` is itself,
    *varied* the fixture's varied parameters, *the measurement* and *the
    categories* (*the columns above*) the runner's own tables."""
    groups = {"*varied*": VARIED, "*the measurement*": found.get("sim:measure", []),
              "*the categories*": found.get("sim:systems", []), "*the columns above*": found.get("sim:systems", [])}
    names = []
    for cell in cells:
        if cell in groups:
            names += groups[cell]
        elif re.fullmatch(r"`[^`]+`", cell):
            names.append(cell.strip("`"))
        else:
            names.append(f"<{cell}>")
    return names


def check_tables(docs, found):
    page = docs / "reference" / "tables.md"
    problems = []
    seen = set()
    for line, keys, cells in documented_tables(page):
        names = expand(cells, found)
        for key in keys:
            seen.add(key)
            if key not in found:
                problems.append(f"{page.name}:{line}: no table is known as {key}")
            elif names != found[key]:
                written = found[key]
                at = next((i for i, (a, b) in enumerate(zip(names, written)) if a != b), min(len(names), len(written)))
                problems.append(f"{page.name}:{line}: {key}: column {at + 1} is "
                                f"{written[at] if at < len(written) else 'the end'} in the program's table but "
                                f"{names[at] if at < len(names) else 'the end'} on the page\n"
                                f"  the program writes: {' '.join(written)}")
    for key in sorted(set(found) - seen):
        problems.append(f"{page.name}: the table {key} is not described")
    return problems


def labels(page, kind):
    return set(re.findall(rf"^\({kind}-([A-Za-z0-9_-]+)\)=$", page.read_text(encoding="utf-8"), re.M))


def check_commands(docs, build, work):
    help_text = run([str(build / "bin" / "nolva-sim"), "--help"], work).stdout
    section = help_text.split("\nCommands:\n", 1)[1].split("\n\n", 1)[0]
    commands = set(re.findall(r"^  ([a-z][a-z-]*)", section, re.M))
    page = docs / "reference" / "runner.md"
    documented = labels(page, "command")
    problems = [f"runner.md: the command {c} (nolva-sim --help) is not described" for c in sorted(commands - documented)]
    problems += [f"runner.md: describes {c}, which nolva-sim --help does not list" for c in sorted(documented - commands)]
    return problems


def check_keys(docs, root):
    source = (root / "cli" / "Experiment.cpp").read_text(encoding="utf-8")
    known = re.search(r"known = \{([^}]*)\}", source)
    if not known:
        return ["cli/Experiment.cpp: the experiment reader's list of known keys was not found"]
    keys = set(re.findall(r'"([a-z_]+)"', known.group(1)))
    documented = labels(docs / "reference" / "experiments.md", "key")
    problems = [f"experiments.md: the key {k} is not described" for k in sorted(keys - documented)]
    problems += [f"experiments.md: describes {k}, which the experiment reader does not know"
                 for k in sorted(documented - keys)]
    return problems


def check_parameters(docs, build, work):
    page = docs / "model.md"
    lines = page.read_text(encoding="utf-8").splitlines()
    if "<!-- parameters -->" not in lines:
        return [f"{page.name}: no parameter table (<!-- parameters -->)"]
    at = lines.index("<!-- parameters -->") + 1
    while not lines[at].startswith("|"):
        at += 1
    rows = {}
    for row in lines[at + 2:]:
        if not row.startswith("|"):
            break
        cells = [c.strip() for c in row.split("|")[1:-1]]
        rows[cells[0].strip("`")] = cells
    sim = str(build / "bin" / "nolva-sim")
    listed = run([sim, "--quiet", "-e", "params"], work).stdout.splitlines()[1:]
    values = dict(line.split("\t") for line in listed)
    problems = []
    for name in values.keys() - rows.keys():
        problems.append(f"{page.name}: the parameter {name} is not in the table")
    for name in rows.keys() - values.keys():
        problems.append(f"{page.name}: the table lists {name}, which nolva-sim -e params does not")
    for name, cells in rows.items():
        if name not in values:
            continue
        default, lowest, highest = cells[2].strip("`"), cells[3], cells[4]
        if float(default) != float(values[name]):
            problems.append(f"{page.name}: {name} starts at {values[name]}, the table says {default}")
        if lowest == "fixed":
            if run([sim, "--quiet", "-e", f"set {name} {values[name]}"], work, check=False).returncode == 0:
                problems.append(f"{page.name}: {name} is fixed in the table, but set accepts it")
            continue
        low, high = float(lowest), float(highest)
        span = high - low
        accepted = run([sim, "--quiet", "-e", f"set {name} {lowest}", "-e", f"set {name} {highest}"], work, check=False)
        if accepted.returncode != 0:
            problems.append(f"{page.name}: {name} from {lowest} to {highest}: {accepted.stderr.strip()}")
        for outside in (low - span / 2, high + span / 2):
            value = str(int(outside)) if cells[1] == "integer" else repr(outside)
            if run([sim, "--quiet", "-e", f"set {name} {value}"], work, check=False).returncode == 0:
                problems.append(f"{page.name}: {name} {value} lies outside {lowest} to {highest}, but set accepts it")
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: check_reference.py BUILD_DIR [SOURCE_DIR]")
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(sys.argv[2] if len(sys.argv) == 3 else pathlib.Path(__file__).parents[2]).resolve()
    docs = root / "docs"
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        problems = check_tables(docs, headers(build, work))
        problems += check_commands(docs, build, work)
        problems += check_keys(docs, root)
        problems += check_parameters(docs, build, work)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(f"check_reference.py: the handbook's reference differs from the programs in {len(problems)} places")
    print("check_reference.py: the reference says what the programs do")


if __name__ == "__main__":
    main()
