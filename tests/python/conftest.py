"""What the module's tests share: the runner to compare with, and files."""

import os
import shutil
import subprocess

import pytest

import nolva  # noqa: F401  (fails at once, with the reason, when the module is not importable)


def _program(variable, name):
    path = os.environ.get(variable)
    if path and os.access(path, os.X_OK):
        return path
    return shutil.which(name)


NOLVA_SIM = _program("NOLVA_SIM", "nolva-sim")
NOLVA_SWEEP = _program("NOLVA_SWEEP", "nolva-sweep")
SOURCE_DIR = os.environ.get("NOLVA_SOURCE_DIR",
                            os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))


@pytest.fixture
def sim_runner():
    """Runs nolva-sim with arguments; gives the completed process."""
    if not NOLVA_SIM:
        pytest.skip("nolva-sim was not found (set NOLVA_SIM)")

    def run(*args, cwd=None, check=True):
        done = subprocess.run([NOLVA_SIM, "--quiet", *args], cwd=cwd, capture_output=True, timeout=600)
        if check and done.returncode != 0:
            raise AssertionError(f"nolva-sim {' '.join(args)} failed: {done.stderr.decode(errors='replace')}")
        return done

    return run


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
