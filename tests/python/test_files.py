"""Bad files and bad paths are Python exceptions with the runner's messages,
never a crash, and they change nothing."""

import os
import resource
import stat
import subprocess
import threading

import pytest

import nolva
from conftest import NOLVA_SIM, read_bytes


@pytest.fixture
def saved(tmp_path):
    """A simulation after some games, and its file."""
    s = nolva.Simulation(seed=5)
    s.play(300)
    s.save(tmp_path / "good.vow")
    return s, tmp_path / "good.vow"


def garbage(d):
    p = d / "garbage.vow"
    p.write_bytes(b"this is no vowel file" * 3)
    return p


def truncated(d):
    p = d / "truncated.vow"
    p.write_bytes(read_bytes(d / "good.vow")[:-7])
    return p


def fifo(d):
    p = d / "fifo"
    os.mkfifo(p)
    return p


# (what, how to make it, the exception, what the message says)
BAD_FILES = [
    ("missing", lambda d: d / "missing.vow", FileNotFoundError, "No such file or directory"),
    ("directory", lambda d: d, IsADirectoryError, "Is a directory"),
    ("garbage", garbage, ValueError, "Unexpected file format."),
    ("truncated", truncated, ValueError, "Unexpected file format."),
    ("fifo", fifo, OSError, "not a regular file"),
    ("device", lambda d: "/dev/zero", OSError, "not a regular file"),
    ("nul byte", lambda d: str(d / "a\0b.vow"), ValueError, "NUL byte"),
    ("empty path", lambda d: "", ValueError, "empty path"),
]


@pytest.mark.parametrize("what, make, error, text", BAD_FILES, ids=[c[0] for c in BAD_FILES])
def test_bad_files_open_nothing(saved, tmp_path, what, make, error, text):
    s, good = saved
    path = make(tmp_path)
    with pytest.raises(error) as e:
        s.open(path)
    assert text in str(e.value)
    # The simulation is as it was, and nolva.open refuses the file the same way.
    s.save(tmp_path / "again.vow")
    assert read_bytes(tmp_path / "again.vow") == read_bytes(good)
    assert s.games_played == 300
    with pytest.raises(error):
        nolva.open(path)


def test_runner_says_the_same(saved, tmp_path, sim_runner):
    garbage(tmp_path)
    done = sim_runner("-e", f"open {tmp_path}/garbage.vow", check=False)
    assert done.stderr.decode() == "nolva-sim: line 1: Unexpected file format.\n"
    with pytest.raises(ValueError) as e:
        nolva.open(tmp_path / "garbage.vow")
    assert str(e.value) == f"{tmp_path}/garbage.vow: Unexpected file format."


# Every file the module writes, each through the same C++ as the runner.
WRITERS = {
    "save": lambda s, p: s.save(p),
    "dump": lambda s, p: s.dump(p),
    "measure": lambda s, p: s.measure(p),
    "systems": lambda s, p: s.systems(p),
    "vowels": lambda s, p: s.vowels(p),
    "wav": lambda s, p: s.wav(0.5, 0.5, 0.5, p),
    "log": lambda s, p: s.log(p),
}


@pytest.mark.parametrize("write", [WRITERS[w] for w in ["save", "dump", "measure", "systems", "wav", "log"]],
                         ids=["save", "dump", "measure", "systems", "wav", "log"])
def test_unwritable_places(saved, tmp_path, write):
    s, good = saved
    with pytest.raises(FileNotFoundError):
        write(s, tmp_path / "no folder" / "x")
    with pytest.raises(IsADirectoryError):
        write(s, tmp_path)
    with pytest.raises(ValueError):
        write(s, str(tmp_path / "x\0y"))
    # (A log may go to a FIFO that somebody reads, so it is refused only
    # when nobody does.)
    with pytest.raises(OSError, match="not a regular file|No such device"):
        fifo_path = tmp_path / "fifo"
        if not fifo_path.exists():
            os.mkfifo(fifo_path)
        # A FIFO nobody reads must not hold the program.
        timer = threading.Timer(10, lambda: os.open(fifo_path, os.O_RDONLY | os.O_NONBLOCK))
        timer.start()
        try:
            write(s, fifo_path)
        finally:
            timer.cancel()
    assert s.games_played == 300


def _link(d):
    (d / "precious").write_bytes(b"keep me")
    os.symlink(d / "precious", d / "out")
    return d / "out"


def _dangling(d):
    os.symlink(d / "nothing-yet", d / "out")
    return d / "out"


def _fifo(d):
    os.mkfifo(d / "out")
    return d / "out"


def _folder(d):
    (d / "out").mkdir()
    (d / "out" / "inside").write_bytes(b"mine")
    return d / "out"


# Where an output goes, and what the refusal says: the one rule of every
# program's outputs.
OUTPUT_PLACES = [
    ("a link to a regular file", _link, "a symbolic link; no file is written through a link"),
    ("a dangling link", _dangling, "a dangling symbolic link; no file is written through a link"),
    ("a FIFO", _fifo, "not a regular file"),
    ("a device", lambda d: "/dev/null", "not a regular file"),
    ("a folder", _folder, "Is a directory"),
]


def _entry(p):
    info = os.lstat(p)
    return (stat.S_IFMT(info.st_mode), os.readlink(p) if stat.S_ISLNK(info.st_mode) else None,
            sorted(os.listdir(p)) if stat.S_ISDIR(info.st_mode) else None)


@pytest.mark.parametrize("place, make, text", OUTPUT_PLACES, ids=[c[0] for c in OUTPUT_PLACES])
@pytest.mark.parametrize("write", WRITERS.values(), ids=WRITERS.keys())
def test_an_output_goes_only_to_a_regular_file_or_nowhere_yet(saved, tmp_path, write, place, make, text):
    s, _ = saved
    d = tmp_path / "place"
    d.mkdir()
    p = make(d)
    before = _entry(p), sorted(os.listdir(d))
    with pytest.raises(OSError) as e:
        write(s, p)
    assert str(e.value).endswith(f"{p}: {text}"), str(e.value)
    assert (_entry(p), sorted(os.listdir(d))) == before
    if os.path.exists(d / "precious"):
        assert read_bytes(d / "precious") == b"keep me"
    assert not os.path.lexists(d / "nothing-yet")


def test_a_failed_save_keeps_the_old_file(saved, tmp_path):
    s, good = saved
    before = read_bytes(good)
    os.chmod(good, stat.S_IRUSR)
    s.play(10)
    if os.geteuid() != 0:
        with pytest.raises(PermissionError):
            s.save(good)
    else:
        with pytest.raises(OSError, match="read-only"):
            s.save(good)
    assert read_bytes(good) == before


def test_paths_as_bytes_and_pathlike(saved, tmp_path):
    s, good = saved
    odd = tmp_path / "blank 'quote' $(touch z) \N{LATIN SMALL LETTER E WITH ACUTE}.vow"
    s.save(os.fsencode(odd))
    assert read_bytes(odd) == read_bytes(good)
    assert nolva.open(str(odd)).agent_count == s.agent_count
    assert not (tmp_path / "z").exists()


def test_agents_to_remove(saved):
    s, _ = saved
    with pytest.raises(IndexError):
        s.remove_agent(s.agent_count)
    with pytest.raises(IndexError):
        s.remove_agent(-1)
    with pytest.raises(TypeError):
        s.remove_agent(1.0)
    s.remove_agent(0)
    assert s.agent_count == 19
    with pytest.raises(ValueError):
        s.play(-1)
    with pytest.raises(TypeError):
        s.play(1.5)


def test_a_game_log_that_loses_lines_is_an_error(sim_runner, tmp_path):
    # The runner fails when the log drops lines (a file-size limit below ten
    # games' lines stops it); Python says so after the games, which stay played.
    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (50, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    if not NOLVA_SIM:
        pytest.skip("nolva-sim was not found (set NOLVA_SIM)")
    done = subprocess.run([NOLVA_SIM, "--quiet", "--log", str(tmp_path / "runner.log"), "-e", "log on",
                           "-e", "multiple 10"], capture_output=True, timeout=600, preexec_fn=small_files)
    assert done.returncode == 1 and b"File too large" in done.stderr
    s = nolva.Simulation()
    s.log(tmp_path / "module.log")
    limit = resource.getrlimit(resource.RLIMIT_FSIZE)
    small_files()
    try:
        with pytest.raises(OSError, match="File too large"):
            s.play(10)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limit)
    assert s.games_played == 10
    s.log(None)
    s.play(5)
    assert s.games_played == 15


def test_names_that_are_not_utf8(saved, tmp_path):
    # Bytes a Latin-1 system writes: every call takes them, and the
    # simulation shows them as os.fsdecode does.
    s, good = saved
    odd = os.fsencode(tmp_path) + b"/caf\xe9 'x'.vow"
    s.save(odd)
    t = nolva.open(odd)
    assert t.path == os.fsdecode(odd) and os.fsencode(t.path) == odd
    assert "caf\\udce9 'x'.vow" in repr(t)
    t.open(odd)
    t.save(t.path)
    assert read_bytes(odd) == read_bytes(good)
    s.measure(os.fsencode(tmp_path) + b"/caf\xe9.tsv")
    assert nolva.read_table(os.fsencode(tmp_path) + b"/caf\xe9.tsv").games.tolist() == [300]
    with pytest.raises(FileNotFoundError) as e:
        nolva.open(os.fsencode(tmp_path) + b"/gone\xe9.vow")
    assert "gone\\xe9.vow: No such file or directory" in str(e.value)
