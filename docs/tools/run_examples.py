#!/usr/bin/python3
"""Runs the examples the handbook shows: every code block after a line
`<!-- runnable -->`, shell (sh) or Python. The blocks of one page run in
order in one fresh folder that holds a copy of examples/, with the build's
programs first on PATH and its module on PYTHONPATH; each must exit with 0.

    run_examples.py BUILD_DIR [SOURCE_DIR]
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w+)\s*$")


def runnable_blocks(page):
    """(line, language, code) of every block marked runnable."""
    lines = page.read_text(encoding="utf-8").splitlines()
    blocks = []
    for number, line in enumerate(lines):
        if line.strip() != "<!-- runnable -->":
            continue
        fence = FENCE.match(lines[number + 1]) if number + 1 < len(lines) else None
        if not fence:
            sys.exit(f"run_examples.py: {page}:{number + 1}: 'runnable' stands before no code block")
        end = next(i for i in range(number + 2, len(lines)) if lines[i].startswith("```"))
        blocks.append((number + 2, fence.group(1), "\n".join(lines[number + 2:end]) + "\n"))
    return blocks


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: run_examples.py BUILD_DIR [SOURCE_DIR]")
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(sys.argv[2] if len(sys.argv) == 3 else pathlib.Path(__file__).parents[2]).resolve()
    env = dict(os.environ, PATH=f"{build / 'bin'}:{os.environ['PATH']}", PYTHONPATH=str(build / "python"),
               LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen", MPLBACKEND="Agg")
    ran = failed = 0
    for page in sorted((root / "docs").rglob("*.md")):
        blocks = runnable_blocks(page)
        if not blocks:
            continue
        with tempfile.TemporaryDirectory() as work:
            shutil.copytree(root / "examples", pathlib.Path(work) / "examples")
            for line, language, code in blocks:
                if language in ("sh", "bash"):
                    command = ["bash", "-euo", "pipefail", "-c", code]
                elif language == "python":
                    command = ["/usr/bin/python3", "-c", code]
                else:
                    sys.exit(f"run_examples.py: {page}:{line}: cannot run a block of {language}")
                done = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True, timeout=600)
                ran += 1
                where = page.relative_to(root)
                if done.returncode != 0:
                    failed += 1
                    print(f"{where}:{line}: exit status {done.returncode}\n{code}{done.stdout}{done.stderr}",
                          file=sys.stderr)
                else:
                    print(f"{where}:{line}: ok")
    if ran == 0:
        sys.exit("run_examples.py: no runnable example found")
    print(f"{ran - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
