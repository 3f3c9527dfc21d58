"""The example notebooks run from top to bottom as a reader runs them, and
draw their figures."""

import base64
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def missing(module):
    try:
        __import__(module)
        return None
    except ImportError:
        return module


def executed(name, tmp_path):
    """The outputs of examples/NAME run from top to bottom as a reader runs
    it; skips where the notebook tools are not installed."""
    absent = [m for m in ("nbconvert", "nbformat", "ipykernel", "matplotlib") if missing(m)]
    if absent:
        pytest.skip(f"{sys.executable} lacks {', '.join(absent)} (Debian: jupyter-nbconvert, "
                    "python3-ipykernel, python3-matplotlib)")
    import nbformat

    notebook = os.path.join(SOURCE_DIR, "examples", name)
    env = dict(os.environ, PYDEVD_DISABLE_FILE_VALIDATION="1", MPLBACKEND="module://matplotlib_inline.backend_inline")
    done = subprocess.run([sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
                           "--ExecutePreprocessor.timeout=900", "--ExecutePreprocessor.kernel_name=python3",
                           "--output-dir", str(tmp_path), notebook],
                          cwd=os.path.dirname(notebook), env=env, capture_output=True, text=True, timeout=1200)
    assert done.returncode == 0, done.stderr[-3000:]
    result = nbformat.read(tmp_path / name, as_version=4)
    outputs = [o for cell in result.cells for o in cell.get("outputs", [])]
    assert not [o for o in outputs if o.output_type == "error"]
    return outputs


def test_noise_notebook_runs_and_draws(tmp_path):
    outputs = executed("noise.ipynb", tmp_path)
    pictures = [o.data["image/png"] for o in outputs if "image/png" in o.get("data", {})]
    assert len(pictures) == 1
    png = base64.b64decode(pictures[0])
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and len(png) > 20000
    # Kept beside the build for a person to look at.
    keep = os.path.join(os.getcwd(), "noise-notebook.png")
    with open(keep, "wb") as f:
        f.write(png)


def test_typology_notebook_runs_and_draws(tmp_path):
    outputs = executed("typology.ipynb", tmp_path)
    # The batch's table and the comparison, then the figure.
    tables = [o.data["text/html"] for o in outputs if "text/html" in o.get("data", {})]
    assert len(tables) == 2 and "closest_language" in tables[1] and "p3-s4" in tables[0]
    pictures = [base64.b64decode(o.data["image/png"]) for o in outputs if "image/png" in o.get("data", {})]
    assert len(pictures) == 1 and pictures[0][:8] == b"\x89PNG\r\n\x1a\n" and len(pictures[0]) > 20000
    with open(os.path.join(os.getcwd(), "typology-notebook.png"), "wb") as f:
        f.write(pictures[0])
