"""A document that open(), start_from() or new() replaces: logging is off in
the new one, as in nolva-sim, and draws taken before a file opened are told,
since the run is then not the one nolva.open(path, seed=...) starts."""

import warnings

import pytest

import nolva


@pytest.fixture
def files(tmp_path):
    s = nolva.Simulation(seed=2)
    s.play(300)
    s.save(tmp_path / "p.vow")
    s.checkpoint(tmp_path / "p.nolvack")
    return tmp_path


def test_draws_before_a_file_are_told(files):
    for name in ("p.vow", "p.nolvack"):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            first = nolva.open(files / name, seed=3)
        with pytest.warns(UserWarning, match=r"^\d+ random draws were taken before this open\(\) "
                                             r"\(by the document it replaces\): the run is not the one "
                                             r"nolva.open\(path, seed=...\) starts$"):
            later = nolva.Simulation(seed=3)
            later.open(files / name)
        if name == "p.vow":
            # The places were drawn after the new document's own draws.
            assert not first.agents.equals(later.agents)
    s = nolva.Simulation(seed=3)
    with pytest.warns(UserWarning, match=r"before this start_from\(\).*nolva.start_from\(path, seed=...\)"):
        s.start_from(files / "p.nolvack")


def test_logging_is_off_in_a_document_that_replaces_a_logging_one(files):
    log = files / "games.txt"
    s = nolva.Simulation(seed=1)
    s.log(log)
    s.play(10)
    assert log.read_text().count("\n") == 10
    for replace in (lambda: s.open(files / "p.vow"), lambda: s.new(), lambda: s.start_from(files / "p.nolvack")):
        with pytest.warns(UserWarning, match=r"game logging is off in the document this \w+\(\) made, as in "
                                             r"nolva-sim \(log\(path\) turns it on again\)"):
            replace()
        s.play(20)
        assert log.read_text() == ""
        s.log(log)
        s.play(5)
        assert log.read_text().count("\n") == 5
    # Without logging there is nothing to say about it.
    s.log(None)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        s.new()
