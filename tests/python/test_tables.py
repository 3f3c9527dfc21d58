"""read_table and read_sweep read what the programs read, as they read it:
regular files of a bounded size only, lines ended by LF or CRLF, numbers by
the programs' own rules."""

import os
import resource
import subprocess
import sys

import pytest

import nolva

HEADER = "experiment\trun_id\tseed\tformant_noise\tgames\tagents\taverage_success\tvowels_mean\tvowels_min\t" \
         "vowels_max\tcategories\tsystem_size\tagents_measured\tcut_bark\n"
ROW = "e\tp1-s1\t1\t0.1\t100\t3\t0.5\t2.5\t2\t3\t4\t2\t3\t1.25\n"


def results(d, final=HEADER + ROW):
    """A small sweep's results directory."""
    d.mkdir()
    if final is not None:
        (d / "final.tsv").write_text(final)
    (d / "trace.tsv").write_text(HEADER)
    (d / "systems.tsv").write_text("run_id\tseed\tcategory\tsymbol\tshare\n")
    return d


def fifo(path):
    os.mkfifo(path)
    return path


def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)
    return path


def link(path, target):
    os.symlink(target, path)
    return path


# (what, how to make the place in a folder, the call, the exception's name,
# what its message says). Each is tried in a child process with a time limit
# and little memory, so that a reader that blocks or never ends fails the
# test instead of holding or filling the machine.
PLACES = [
    ("fifo", lambda d: fifo(d / "t.tsv"), "read_table", "OSError", "t.tsv: not a regular file"),
    ("link to a fifo", lambda d: link(d / "l.tsv", fifo(d / "t.tsv")), "read_table", "OSError",
     "l.tsv: not a regular file"),
    ("device", lambda d: "/dev/zero", "read_table", "OSError", "/dev/zero: not a regular file"),
    ("too large", lambda d: sparse(d / "t.tsv", 2**30 + 1), "read_table", "ValueError",
     "t.tsv: too large (1073741825 bytes; at most 1073741824)"),
    ("dangling link", lambda d: link(d / "l.tsv", d / "gone"), "read_table", "FileNotFoundError",
     "l.tsv: No such file or directory"),
    ("directory", lambda d: d, "read_table", "IsADirectoryError", "Is a directory"),
    ("sweep's fifo", lambda d: fifo(results(d / "r", final=None) / "final.tsv") and d / "r", "read_sweep",
     "OSError", "final.tsv: not a regular file"),
    ("sweep's typology as a device", lambda d: link(results(d / "r") / "typology.tsv", "/dev/zero") and d / "r",
     "read_sweep", "OSError", "typology.tsv: not a regular file"),
]

CHILD = """
import sys
import nolva
try:
    getattr(nolva, sys.argv[1])(sys.argv[2])
    print("read")
except Exception as e:
    print(type(e).__name__, e)
"""


def little_memory():
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


@pytest.mark.parametrize("make, call, error, text", [p[1:] for p in PLACES], ids=[p[0] for p in PLACES])
def test_only_regular_files_of_a_bounded_size(tmp_path, make, call, error, text):
    path = os.fspath(make(tmp_path))
    try:
        done = subprocess.run([sys.executable, "-c", CHILD, call, path], capture_output=True, text=True,
                              timeout=60, preexec_fn=little_memory)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{call} did not return within a minute")
    assert done.returncode == 0, done.stderr
    name, _, message = done.stdout.strip().partition(" ")
    assert name == error and text in message, done.stdout


def test_a_table_from_windows_reads_as_the_same_table(tmp_path):
    unix = nolva.read_sweep(results(tmp_path / "lf"))
    crlf = results(tmp_path / "crlf")
    (crlf / "final.tsv").write_bytes((HEADER + ROW).replace("\n", "\r\n").encode())
    windows = nolva.read_sweep(crlf)
    assert list(windows.final.columns) == list(unix.final.columns)
    assert windows.final.cut_bark.tolist() == [1.25]
    assert windows.final.equals(unix.final)


# (a cell, the kind of its column, what it reads as or the error's words).
# The rules are those of the plot program and the sweep, not Python's.
CELLS = [
    ("0.1", "share", 0.1),
    ("+1.5", "share", 1.5),
    ("1e-07", "share", 1e-07),
    ("Inf", "share", float("inf")),
    ("1_0", "share", "column share: '1_0' is not a number"),
    (" 1", "share", "is not a number"),
    ("1.5 ", "share", "is not a number"),
    ("+-1", "share", "is not a number"),
    ("0x10", "share", "is not a number"),
    ("1e400", "share", "is not a number"),
    ("+7", "seed", 7),
    ("-9223372036854775808", "seed", -2**63),
    ("1_0", "seed", "column seed: '1_0' is not a whole number"),
    ("1.0", "seed", "is not a whole number"),
    ("9223372036854775808", "seed", "is not a whole number of 64 bits"),
    ("1_0", "other", "1_0"),  # a column no table names: text, since no program reads it as a number
    ("12", "other", 12),
]


@pytest.mark.parametrize("cell, column, read", CELLS, ids=[f"{c[1]} {c[0]!r}" for c in CELLS])
def test_cells_read_as_the_programs_read_them(tmp_path, cell, column, read):
    path = tmp_path / "t.tsv"
    path.write_text(f"run_id\t{column}\nr1\t1\nr2\t{cell}\n")
    if isinstance(read, str) and column != "other":
        with pytest.raises(ValueError) as e:
            nolva.read_table(path)
        assert str(e.value).startswith(f"{path}: line 3: ") and read in str(e.value)
    else:
        assert nolva.read_table(path)[column].tolist() == [type(read)(1), read]


@pytest.mark.parametrize("text, words", [
    (b"a\tb\n1\t2\xff\n", "line 2: not a table of text"),
    (b"a\tb\n1\t2\n\n", "line 3: 1 field where the header has 2"),
    (b"a\t\n", "line 1: not a header row"),
], ids=["not utf-8", "blank line", "unnamed column"])
def test_text_that_is_no_table(tmp_path, text, words):
    (tmp_path / "t.tsv").write_bytes(text)
    with pytest.raises(ValueError, match=words):
        nolva.read_table(tmp_path / "t.tsv")


def test_every_table_reads_back_as_it_was_given(tmp_path):
    # The same column has the same dtype whether it comes from a call or from
    # the file the call wrote: equal data compare equal.
    s = nolva.Simulation(seed=2, formant_noise=0.1)
    s.play(3000)
    for name, call in (("vowels", s.vowels), ("systems", s.systems), ("measure", s.measure),
                       ("params", s.params), ("typology", s.typology)):
        given = call(tmp_path / f"{name}.tsv")
        read = nolva.read_table(tmp_path / f"{name}.tsv")
        assert read.equals(given), (name, read.dtypes.to_dict(), given.dtypes.to_dict())
    assert s.vowels().category.dtype == s.systems().category.dtype == "Int64"
