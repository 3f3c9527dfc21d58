"""The tables of a sweep's results directory as pandas DataFrames.

The tables are tab-separated with a header row, '.' decimals, NA for an
undefined value and Inf/-Inf for infinities. Every column gets the type its
values have, the same for the same column in every table: whole numbers
int64 (the nullable Int64 for a column that may hold NA in any table:
vowels_min, vowels_max, category), real numbers float64 read back to the
very double that was written, text the pandas string type.
"""

import dataclasses
import os
import re
from typing import Optional

import pandas as pd

from . import _nolva

__all__ = ["SweepResults", "read_sweep", "read_table"]

_INT, _INT_OR_NA, _FLOAT, _TEXT = "int", "int-or-na", "float", "text"

# The measurement (trace.tsv, final.tsv, Simulation.measure()).
MEASUREMENT_TYPES = {
    "games": _INT,
    "agents": _INT,
    "average_success": _FLOAT,
    "vowels_mean": _FLOAT,
    "vowels_min": _INT_OR_NA,  # NA without agents
    "vowels_max": _INT_OR_NA,
    "categories": _INT,
    "system_size": _INT,
    "agents_measured": _INT,
    "cut_bark": _FLOAT,
    "success_share": _FLOAT,
}

# The categories (systems.tsv, Simulation.systems()).
CATEGORY_TYPES = {
    "category": _INT,
    "symbol": _TEXT,
    "f1_bark": _FLOAT,
    "f2_prime_bark": _FLOAT,
    "position": _FLOAT,
    "height": _FLOAT,
    "rounding": _FLOAT,
    "agents": _INT,
    "share": _FLOAT,
    "vowels": _INT,
    "success_ratio": _FLOAT,
}

# The comparison with the world's vowel inventories (typology.tsv).
TYPOLOGY_TYPES = {
    "system_size": _INT,
    "configuration": _TEXT,
    "same_size_languages": _INT,
    "same_configuration_languages": _INT,
    "configuration_share": _FLOAT,
    "most_common_configuration": _TEXT,
    "most_common_languages": _INT,
    "distance_to_most_common_bark": _FLOAT,
    "closest_language": _TEXT,
    "closest_iso639_3": _TEXT,
    "closest_distance_bark": _FLOAT,
    "articulated_configuration": _TEXT,
    "same_articulated_languages": _INT,
    "articulated_share": _FLOAT,
    "front_periphery": _INT,
    "back_periphery": _INT,
    "central": _INT,
    "heights": _INT,
    "same_structure_languages": _INT,
    "structure_share": _FLOAT,
    "dispersion": _FLOAT,
    "median_dispersion_same_size": _FLOAT,
    "front_gap_bark": _FLOAT,
    "back_gap_bark": _FLOAT,
    "closest_normalised_language": _TEXT,
    "closest_normalised_iso639_3": _TEXT,
    "closest_normalised_distance_bark": _FLOAT,
}

# A column no table above names is real when its name says it holds a
# measure (a share, a ratio, a unit); otherwise its values decide.
_REAL_NAME = re.compile(r"(share|ratio|mean|_bark|_hz|_s)\Z")

# The population (the runner's `agents` and `vowels`, Simulation.agents and
# Simulation.vowels()).
AGENT_TYPES = {
    "agent": _INT,
    "x": _FLOAT,
    "y": _FLOAT,
    "age_games": _INT,
    "step_size": _FLOAT,
    "vowels": _INT,
}
VOWEL_TYPES = {
    "agent": _INT,
    "vowel": _INT,
    "position": _FLOAT,
    "height": _FLOAT,
    "rounding": _FLOAT,
    "f1_hz": _FLOAT,
    "f2_hz": _FLOAT,
    "f3_hz": _FLOAT,
    "f4_hz": _FLOAT,
    "f1_bark": _FLOAT,
    "f2_prime_bark": _FLOAT,
    "symbol": _TEXT,
    "uses": _INT,
    "successes": _INT,
    "category": _INT_OR_NA,  # NA for an agent a sampled measurement left out
}

# What a sweep puts before them: the experiment's name, the run and the values of its varied
# parameters, one column each under the parameter's snake_case name.
# start_sha256 is the digest of a run's start file in runs.tsv: text, even
# when all its 64 hex digits happen to be decimal ones.
RUN_TYPES = {"experiment": _TEXT, "run_id": _TEXT, "seed": _INT, "games_asked": _INT, "start_sha256": _TEXT}


def _snake(name):
    return re.sub(r"[A-Z]", lambda m: "_" + m.group(0).lower(), name)


PARAMETER_TYPES = {
    _snake(row["name"]): (_INT if row["kind"] == "integer" else _FLOAT) for row in _nolva.parameter_rows()
}

# The kind of every column any table of the programs has, by its name: a
# whole-number column that may hold NA in one table (a vowel's category) is
# nullable in every table, so that the same column has the same dtype
# wherever it is read from and equal data compare equal.
_ALL_KINDS = {}
for _types in (RUN_TYPES, MEASUREMENT_TYPES, CATEGORY_TYPES, TYPOLOGY_TYPES, AGENT_TYPES, VOWEL_TYPES,
               PARAMETER_TYPES):
    for _name, _kind in _types.items():
        if _ALL_KINDS.get(_name) != _INT_OR_NA:
            _ALL_KINDS[_name] = _kind


def _kind_of(name, kind):
    return _INT_OR_NA if kind == _INT and _ALL_KINDS.get(name) == _INT_OR_NA else kind


def fs_path(path):
    """A path as the bytes the system sees (str, bytes or os.PathLike)."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError(f"{os.fsdecode(encoded)!r}: a file name cannot contain a NUL byte")
    if not encoded:
        raise ValueError("an empty path names no file")
    return encoded


def _column(table, k, name, kind):
    """One column as the type its kind says; the cells are read, and refused
    with the line, as the programs read them."""
    if kind == _FLOAT:
        return pd.Series(table.numbers(k), name=name)
    if kind in (_INT, _INT_OR_NA):
        values, missing = table.wholes(k)
        if kind == _INT and not missing.any():
            return pd.Series(values, name=name)
        return pd.Series(pd.arrays.IntegerArray(values, missing), name=name)
    return pd.Series(pd.array(table.texts(k), dtype="string"), name=name)


def frame(table, types):
    """A DataFrame from a table of the module (_nolva.read_table), typed by
    the kinds in `types`; columns it does not name get the kind their values
    suggest."""
    series = []
    for k, name in enumerate(table.header):
        kind = (types.get(name) or PARAMETER_TYPES.get(name) or (_FLOAT if _REAL_NAME.search(name) else None)
                or table.guess(k))
        series.append(_column(table, k, name, _kind_of(name, kind)))
    return pd.concat(series, axis=1)


def read_table(path, types=None):
    """Reads one TSV table of nolva (a sweep's table, or what the runner's or
    Simulation's measure(path) and systems(path) write) as a DataFrame.

    The file is read as the programs read their tables: a regular file of
    at most 1 GiB (a FIFO or a device raises OSError, a larger file
    ValueError), lines ended by LF or CRLF, numbers as the shortest texts
    the programs write, NA, Inf and -Inf. A missing file raises
    FileNotFoundError; a file that is not such a table (a row with more or
    fewer fields than the header, a value that does not fit its column)
    raises ValueError naming the file and the line."""
    known = dict(RUN_TYPES)
    known.update(types if types is not None else _ALL_KINDS)
    return frame(_nolva.read_table(fs_path(path)), known)


def parse_table(text, types, name="table"):
    """A DataFrame from the text of a table (see read_table); messages call
    it `name`."""
    return frame(_nolva.parse_table(text, name), types)


@dataclasses.dataclass
class SweepResults:
    """The tables of a sweep's results directory (read_sweep) or of a batch
    (batch_run), each a DataFrame; `directory` is None for a batch kept in
    a temporary directory."""

    directory: str
    #: One row per run: experiment, run_id, seed, the varied parameters, the final measurement.
    final: pd.DataFrame
    #: The measurement every measure_every games of every run.
    trace: pd.DataFrame
    #: Every run's vowel categories at the end.
    systems: pd.DataFrame
    #: The comparison with the world's inventories, where the sweep made one.
    typology: Optional[pd.DataFrame] = None
    #: The runs the experiment asked for (run_id, seed, varied parameters).
    runs: Optional[pd.DataFrame] = None
    #: Every parameter each run ran with, one row per run.
    parameters: Optional[pd.DataFrame] = None

    def __repr__(self):
        parts = [f"final: {len(self.final)} rows", f"trace: {len(self.trace)} rows",
                 f"systems: {len(self.systems)} rows"]
        if self.typology is not None:
            parts.append(f"typology: {len(self.typology)} rows")
        return f"<SweepResults {self.directory!r}: " + ", ".join(parts) + ">"


def read_sweep(directory):
    """The tables of a nolva-sweep results directory as DataFrames.

    Gives a SweepResults with `final`, `trace` and `systems` (and
    `typology`, `runs` and `parameters` where the directory holds them),
    each with the columns of its TSV file, whole numbers as int64 (Int64
    where NA may stand), real numbers as float64 and text as strings; NA
    becomes a missing value.

        r = nolva.read_sweep("noise-results")
        r.final.groupby("formant_noise").system_size.mean()

    FileNotFoundError when the directory, or its final.tsv (no run
    collected yet), is missing; NotADirectoryError for a file; ValueError
    for a table that is damaged, naming the file and the line.
    """
    directory = os.fsdecode(directory)
    if not os.path.isdir(directory):
        if not os.path.exists(directory):
            raise FileNotFoundError(2, "No such file or directory", directory)
        raise NotADirectoryError(20, "Not a directory", directory)

    def table(name, types, required=True):
        path = os.path.join(directory, name)
        if not required and not os.path.exists(path):
            return None
        try:
            return read_table(path, types)
        except FileNotFoundError:
            raise FileNotFoundError(2, "No such file or directory (not a sweep's results directory, "
                                    "or no run has been collected yet)", path) from None

    return SweepResults(
        directory=directory,
        final=table("final.tsv", MEASUREMENT_TYPES),
        trace=table("trace.tsv", MEASUREMENT_TYPES),
        systems=table("systems.tsv", CATEGORY_TYPES),
        typology=table("typology.tsv", TYPOLOGY_TYPES, required=False),
        runs=table("runs.tsv", {}, required=False),
        parameters=table("parameters.tsv", {}, required=False),
    )
