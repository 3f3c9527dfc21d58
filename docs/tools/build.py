#!/usr/bin/python3
"""Builds the handbook: docs/ and the example notebooks are copied into
BUILD/docs/source, the built programs' --help texts and their parameter list
are written beside them, and Sphinx makes BUILD/docs/html with every warning
an error and every cross-reference checked. Then every link of the HTML
that points into the handbook must reach a file and, with a #fragment, an
anchor of that file: Sphinx's own link check goes to the web, this one
stays on the machine.

    build.py BUILD_DIR [SOURCE_DIR [OUT_DIR]]

OUT_DIR (default BUILD_DIR/docs) receives source/, doctrees/ and html/.
"""
import html.parser
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

PROGRAMS = ["nolva", "nolva-sim", "nolva-sweep", "nolva-plot"]


def generate(build, source):
    """What the handbook quotes from the programs, as they are built."""
    generated = source / "generated"
    generated.mkdir(exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", TMPDIR="/tmp")
    for program in PROGRAMS:
        path = build / "bin" / program
        if not path.exists():
            text = f"({program} is not part of this build)\n"
        else:
            run = subprocess.run([str(path), "--help"], capture_output=True, text=True, env=env, timeout=60)
            if run.returncode != 0:
                sys.exit(f"build.py: {program} --help: exit status {run.returncode}: {run.stderr.strip()}")
            # Qt names the program as it was started: by its name, as a user starts it.
            text = run.stdout.replace(str(path), program)
        (generated / f"{program}-help.txt").write_text(text)


# The noise tutorial's study, small enough to run with every build of the
# handbook, so that its figures are this build's.
NOISE_STUDY = """name = "noise"
games = 5000
measure_every = 250
seeds = 3
[vary]
formantNoise = { from = 0.05, to = 0.2, step = 0.05 }
"""
FIGURES = ["system_size_formant_noise.png", "success_over_games.png", "vowels_over_games.png", "vowels_p1-s1.png"]


def figures(build, source):
    sweep = build / "bin" / "nolva-sweep"
    out = source / "generated" / "figures"
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        (work / "noise.toml").write_text(NOISE_STUDY)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
        for args in ([str(sweep), "--quiet", "noise.toml", "-o", "noise-results"],
                     [str(sweep), "plot", "noise-results", "--size", "140x90"]):
            run = subprocess.run(args, cwd=work, capture_output=True, text=True, env=env, timeout=600)
            if run.returncode != 0:
                sys.exit(f"build.py: {' '.join(args)}: exit status {run.returncode}: {run.stderr.strip()}")
        for name in FIGURES:
            shutil.copy(work / "noise-results" / "plots" / name, out / name)
        shutil.copy(work / "noise.toml", out / "noise.toml")


class Anchors(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "name" in attrs:
            self.ids.add(attrs["name"])
        for key in ("href", "src"):
            if tag in ("a", "link", "img", "script") and attrs.get(key):
                self.links.append(attrs[key])


def check_links(html_dir):
    """Every local link of every page reaches its file and anchor."""
    pages = {}
    for page in html_dir.rglob("*.html"):
        parser = Anchors()
        parser.feed(page.read_text(encoding="utf-8"))
        pages[page.resolve()] = parser
    broken = []
    for page, parser in sorted(pages.items()):
        for link in parser.links:
            url = urllib.parse.urlsplit(link)
            if url.scheme or url.netloc:
                # The formulas' script is Debian's, outside the handbook.
                if url.scheme == "file" and url.path.startswith("/usr/share/javascript/"):
                    continue
                if url.scheme in ("http", "https", "mailto"):
                    continue
                broken.append(f"{page.relative_to(html_dir.resolve())}: {link}: not a local link")
                continue
            target = page if not url.path else (page.parent / urllib.parse.unquote(url.path)).resolve()
            if target.is_dir():
                target = target / "index.html"
            if not target.exists():
                broken.append(f"{page.relative_to(html_dir.resolve())}: {link}: no such file")
            elif url.fragment and target.suffix == ".html":
                anchors = pages.get(target)
                if anchors is not None and urllib.parse.unquote(url.fragment) not in anchors.ids:
                    broken.append(f"{page.relative_to(html_dir.resolve())}: {link}: no such anchor")
    return broken


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit("usage: build.py BUILD_DIR [SOURCE_DIR [OUT_DIR]]")
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(sys.argv[2] if len(sys.argv) >= 3 else pathlib.Path(__file__).parents[2]).resolve()
    out = pathlib.Path(sys.argv[3]).resolve() if len(sys.argv) == 4 else build / "docs"
    out.mkdir(parents=True, exist_ok=True)
    source = out / "source"
    html_dir = out / "html"
    if source.exists():
        shutil.rmtree(source)
    shutil.copytree(root / "docs", source, ignore=shutil.ignore_patterns("tools", "__pycache__"))
    notebooks = source / "tutorials" / "notebooks"
    notebooks.mkdir(parents=True, exist_ok=True)
    (source / "examples").mkdir()
    for example in sorted((root / "examples").glob("*.toml")):
        shutil.copy(example, source / "examples" / example.name)
    for notebook in sorted((root / "examples").glob("*.ipynb")):
        shutil.copy(notebook, notebooks / notebook.name)
    generate(build, source)
    figures(build, source)
    env = dict(os.environ, PYTHONPATH=str(build / "python"), LC_ALL="C.UTF-8",
               # The notebooks draw their figures into their output, as in Jupyter.
               MPLBACKEND="module://matplotlib_inline.backend_inline",
               NOLVA_DATA_DIR=str(root / "data"), PATH=f"{build / 'bin'}:{os.environ['PATH']}", PYDEVD_DISABLE_FILE_VALIDATION="1")
    # A fresh output each time: a page that was removed must not linger.
    staging = out / "html.new"
    if staging.exists():
        shutil.rmtree(staging)
    doctrees = out / "doctrees"
    run = subprocess.run([sys.executable, "-m", "sphinx", "-b", "html", "-E", "-n", "-W", "--keep-going", "-q",
                          "-d", str(doctrees), str(source), str(staging)], env=env)
    if run.returncode != 0:
        sys.exit("build.py: the handbook did not build (see the warnings above)")
    broken = check_links(staging)
    if broken:
        print("\n".join(broken), file=sys.stderr)
        sys.exit(f"build.py: {len(broken)} broken links in the handbook")
    if html_dir.exists():
        shutil.rmtree(html_dir)
    staging.rename(html_dir)
    print(f"build.py: the handbook is in {html_dir}/index.html")


if __name__ == "__main__":
    main()
