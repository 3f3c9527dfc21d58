"""A sweep's runs.tsv knows each run's start file by the SHA-256 digest of its
content; read_sweep shows it as a text column."""

import hashlib
import subprocess

import nolva
import pytest
from conftest import NOLVA_SWEEP


def test_the_start_files_digest_is_a_text_column(tmp_path):
    if not NOLVA_SWEEP:
        pytest.skip("nolva-sweep was not found (set NOLVA_SWEEP)")
    for seed, name in ((1, "one.nolva"), (2, "two.nolva")):
        sim = nolva.Simulation(seed=seed)
        sim.play(50)
        sim.save(str(tmp_path / name))
    (tmp_path / "e.toml").write_text('games = 100\nmeasure_every = 50\nstart = ["one.nolva", "two.nolva"]\n')
    subprocess.run([NOLVA_SWEEP, str(tmp_path / "e.toml"), "-o", str(tmp_path / "results")], check=True,
                   capture_output=True, timeout=600)
    runs = nolva.read_sweep(tmp_path / "results").runs
    assert runs.start_sha256.dtype == "string"
    assert runs.start_sha256.tolist() == [hashlib.sha256((tmp_path / name).read_bytes()).hexdigest()
                                          for name in ("one.nolva", "two.nolva")]


def test_a_digest_of_decimal_digits_stays_text(tmp_path):
    digest = "1" * 64
    (tmp_path / "runs.tsv").write_text(f"run_id\tseed\tstart\tstart_sha256\np1-s1\t1\t/a.nolva\t{digest}\n")
    runs = nolva.read_table(tmp_path / "runs.tsv", {})
    assert runs.start_sha256.dtype == "string" and runs.start_sha256[0] == digest
