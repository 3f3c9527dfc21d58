"""Batch runs: a grid of parameter values times seeds, played on any
concurrent.futures executor, giving the tables nolva-sweep gives.

The experiment is read, its runs are enumerated and their results kept by
the sweep's own code, in a results directory laid out as nolva-sweep lays
it out; each run plays its script in a runner inside the worker, so that
threads, processes and a cluster's workers all give the same bytes.
"""

import concurrent.futures as cf
import math
import numbers
import os
import shutil
import sys
import tempfile
import warnings

from . import _nolva
from .sweep import fs_path, read_sweep

__all__ = ["batch_run", "experiment_text", "play_run"]


def _snake(name):
    return "".join("_" + c.lower() if c.isupper() else c for c in name)


# Either spelling of a parameter, to the one experiment files use.
_RUNNER_NAME = {spelling: row["name"] for row in _nolva.parameter_rows()
                for spelling in (row["name"], _snake(row["name"]))}


# The data files of the build tree the package was built in; an installed
# package finds the installed ones.
_DATA_DIR = os.fsencode(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "nolva"))


def play_run(template, run_id, seed, values, stop=None):
    """Plays one run of a batch in this process: gives (tables, error), the
    run's outputs by file name as bytes, or None and the runner's error as
    bytes ("stopped" when `stop` stopped it). The function an executor's
    workers are given; they need the package importable, nothing else."""
    return _nolva.play_run(template, run_id, seed, list(values), stop)


def _toml_string(text):
    if not isinstance(text, str):
        raise TypeError(f"expected text, not {type(text).__name__}")
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\u{ord(c):04x}")
        elif 0xD800 <= ord(c) <= 0xDFFF:
            raise ValueError(f"{text!r} is not valid text (a lone surrogate: a file name that is not UTF-8?)")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def _toml_number(key, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{key}: a value is a number, not {type(value).__name__}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{key}: {value} is not a finite number")
    return repr(value)


def _toml_values(key, values):
    """A list of numbers, or a table such as a range {"from": .., "to": ..,
    "step": ..} or a tie {"times": 2, "of": "lambda"}."""
    if isinstance(values, dict):
        parts = []
        for part, v in values.items():
            if part == "of":
                shown = _toml_string(_name(v))
            elif part == "values":
                shown = _toml_values(key, v)
            else:
                shown = _toml_number(key, v)
            parts.append(f"{_toml_string(str(part))} = {shown}")
        return "{ " + ", ".join(parts) + " }"
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        values = [values]
    return "[" + ", ".join(_toml_number(key, v) for v in values) + "]"


def _name(key):
    if not isinstance(key, str):
        raise TypeError(f"a parameter's name is text, not {type(key).__name__}")
    return _RUNNER_NAME.get(key, key)


def _count(key, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{key} is a whole number, not {type(value).__name__}")
    return str(int(value))


def experiment_text(vary=None, *, games, seeds=1, measure_every=None, fixed=None, tie=None, start=None,
                    checkpoint_every=None, name="batch"):
    """The experiment file (TOML, as nolva-sweep reads it) that batch_run
    runs for these arguments; see batch_run. Parameters may be given in
    either spelling (formant_noise or formantNoise). TypeError for a
    value that is no number, ValueError for one that is not finite or a
    name that is no text the file can hold; what the experiment itself
    refuses, batch_run reports."""
    lines = [f"name = {_toml_string(name)}", f"games = {_count('games', games)}"]
    if measure_every is not None:
        lines.append(f"measure_every = {_count('measure_every', measure_every)}")
    if checkpoint_every is not None:
        lines.append(f"checkpoint_every = {_count('checkpoint_every', checkpoint_every)}")
    if isinstance(seeds, numbers.Integral) and not isinstance(seeds, bool):
        lines.append(f"seeds = {int(seeds)}")
    else:
        lines.append("seeds = [" + ", ".join(_count("seeds", s) for s in seeds) + "]")
    if start is not None:
        files = [start] if isinstance(start, (str, bytes, os.PathLike)) else list(start)
        shown = [_toml_string(os.path.abspath(os.fsdecode(f))) for f in files]
        lines.append("start = " + (shown[0] if isinstance(start, (str, bytes, os.PathLike)) else
                                   "[" + ", ".join(shown) + "]"))
    for table, entries in (("vary", vary), ("tie", tie), ("fixed", fixed)):
        if not entries:
            continue
        lines.append(f"\n[{table}]")
        for key, values in dict(entries).items():
            shown = _toml_number(f"{table}.{key}", values) if table == "fixed" else \
                _toml_values(f"{table}.{key}", values)
            lines.append(f"{_toml_string(_name(key))} = {shown}")
    return "\n".join(lines) + "\n"


def _watched():
    """Whether someone watches standard error: a terminal, or a notebook's
    kernel, whose output redraws a line as a terminal does."""
    try:
        if sys.stderr.isatty():
            return True
    except (AttributeError, ValueError):
        return False
    return "ipykernel" in sys.modules


class _Progress:
    """Runs finished out of all, on standard error, redrawn in place."""

    def __init__(self, total, done, enabled):
        self.total, self.done = total, done
        self.enabled = _watched() if enabled is None else bool(enabled)
        self.shown = False
        self.draw()

    def advance(self):
        self.done += 1
        self.draw()

    def draw(self):
        if not self.enabled or not self.total:
            return
        width = 30
        filled = width * self.done // self.total
        sys.stderr.write(f"\rbatch_run [{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total} runs")
        sys.stderr.flush()
        self.shown = True

    def close(self):
        if self.shown:
            sys.stderr.write("\n")
            sys.stderr.flush()
            self.shown = False


def _keep(directory, run_id, future):
    """Keeps what a finished future gave; False when the run was stopped."""
    if future.cancelled():
        return False
    failure = future.exception()
    if failure is not None:
        directory.fail(run_id, f"{type(failure).__name__}: {failure}")
        return True
    tables, error = future.result()
    if error is not None:
        error = os.fsdecode(error) if isinstance(error, bytes) else str(error)
        if error == "stopped":
            return False
        directory.fail(run_id, error)
        return True
    directory.keep(run_id, tables)
    return True


def _play_all(directory, executor, workers, progress):
    """Plays every run the directory does not hold finished; gives whether
    Ctrl-C stopped it."""
    everything = directory.runs()
    waiting = [run for run in everything if not directory.finished(run[0])]
    bar = _Progress(len(everything), len(everything) - len(waiting), progress)
    own = executor is None
    if own:
        executor = cf.ThreadPoolExecutor(max_workers=workers or os.cpu_count() or 1,
                                         thread_name_prefix="nolva-batch")
    # Threads share this process and can be told to stop half-way; other
    # workers end their run or are never given it.
    stop = _nolva.StopFlag() if isinstance(executor, cf.ThreadPoolExecutor) else None
    template = directory.template
    interrupted = False
    futures, pending = {}, set()
    try:
        for run_id, seed, values in waiting:
            future = executor.submit(play_run, template, run_id, seed, values, stop)
            futures[future] = run_id
            pending.add(future)
        while pending:
            done, pending = cf.wait(pending, return_when=cf.FIRST_COMPLETED)
            for future in done:
                if _keep(directory, futures[future], future):
                    bar.advance()
    except KeyboardInterrupt:
        interrupted = True
        if stop is not None:
            stop.stop()
        for future in pending:
            future.cancel()
        # A run that ends meanwhile is kept; the others are told to stop.
        for future in cf.as_completed(pending):
            if _keep(directory, futures[future], future):
                bar.advance()
    except BaseException:
        if stop is not None:
            stop.stop()
        for future in pending:
            future.cancel()
        raise
    finally:
        bar.close()
        if own:
            executor.shutdown(wait=True, cancel_futures=True)
    return interrupted


def batch_run(vary=None, *, games=None, seeds=1, measure_every=None, fixed=None, tie=None, start=None,
              checkpoint_every=None, name="batch", experiment=None, directory=None, executor=None,
              workers=None, progress=None):
    """Runs every combination of the varied values with every seed, as
    nolva-sweep runs an experiment, and gives the same tables
    (a SweepResults, as read_sweep gives).

        r = nolva.batch_run(vary={"formant_noise": [0.05, 0.1, 0.15]},
                            fixed={"chance_of_new_agent": 0.01},
                            seeds=4, games=20000, measure_every=1000)
        r.final.groupby("formant_noise").system_size.mean()

    vary: parameter -> values (a list, or a range {"from": 0.05, "to": 0.2,
    "step": 0.05}); the first varies slowest. tie: parameters that move
    with a varied one ({"times": 2, "of": "chance_of_dying"} or {"of":
    "lambda", "values": [...]}). fixed: parameter -> value. seeds: how many
    (1..N) or a list. games: games per run; measure_every: games between
    rows of the trace (default games / 20). start: a vowel-system file or
    checkpoint every run starts from, or a list of them to vary. Parameters
    take either spelling and the values their dialogs accept. Run ids, row
    order and every value are nolva-sweep's for the same experiment file,
    which experiment_text() writes; experiment=PATH runs an experiment file
    instead of these arguments.

    directory: the results directory to keep them in (nolva-sweep's layout;
    a directory that holds some runs of the same experiment goes on with the
    others, one of another experiment is refused, a second batch or sweep
    working in it at the same time too). By default a temporary one, removed
    at the end; results.directory is then None.

    executor: any concurrent.futures.Executor (a ProcessPoolExecutor, a
    Dask client's get_executor()); its workers need the package importable
    and, for start files, the same paths. By default `workers` threads (all
    cores), which play at the same time. progress: a bar on standard error
    (default: when it is a terminal or a notebook's).

    Ctrl-C stops the runs under way (threads: after their current game;
    other executors: those not yet begun) and gives the runs that finished,
    with a warning; a run that failed is left out with a warning naming it.
    A bad experiment raises ValueError (naming the key), a directory that
    cannot be used OSError or ValueError; TypeError for arguments of the
    wrong kind."""
    if experiment is not None:
        given = [key for key, value in (("vary", vary), ("games", games), ("fixed", fixed), ("tie", tie),
                                        ("start", start), ("measure_every", measure_every),
                                        ("checkpoint_every", checkpoint_every)) if value is not None]
        if given or seeds != 1 or name != "batch":
            raise TypeError("experiment= takes the place of " + ", ".join(given or ["seeds", "name"]))
        experiment_path, text = fs_path(os.path.abspath(os.fsdecode(experiment))), None
    else:
        if games is None:
            raise TypeError("batch_run() needs games= (or experiment=)")
        text = experiment_text(vary, games=games, seeds=seeds, measure_every=measure_every, fixed=fixed, tie=tie,
                               start=start, checkpoint_every=checkpoint_every, name=name)
        experiment_path = b"batch_run"
    if executor is not None and not isinstance(executor, cf.Executor):
        raise TypeError("executor must be a concurrent.futures.Executor")
    if workers is not None and (isinstance(workers, bool) or not isinstance(workers, numbers.Integral)
                                or workers < 1):
        raise ValueError("workers must be a whole number from 1")

    temporary = directory is None
    where = tempfile.mkdtemp(prefix="nolva-batch-") if temporary else os.fsdecode(directory)
    try:
        results_directory = _nolva.BatchDirectory(fs_path(where), experiment_path, text, _nolva.__version__)
        try:
            interrupted = _play_all(results_directory, executor, workers, progress)
            finished, failures, missing, short, typology_problem = results_directory.collect(_DATA_DIR)
        finally:
            results_directory.close()
        results = read_sweep(where)
    finally:
        if temporary:
            shutil.rmtree(where, ignore_errors=True)
    if temporary:
        results.directory = None
    if interrupted:
        warnings.warn(f"batch_run interrupted: {finished} of {len(results.runs)} runs finished", stacklevel=2)
    if typology_problem:
        warnings.warn(typology_problem, stacklevel=2)
    for report in failures:
        warnings.warn(report, stacklevel=2)
    if short:
        warnings.warn("runs that played fewer games than asked (fewer than two agents were left): "
                      + ", ".join(short), stacklevel=2)
    return results
