"""The handbook's own checks catch what they are there to catch."""
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import build  # noqa: E402
import check_reference  # noqa: E402
import run_examples  # noqa: E402

PAGES = {
    "index.html": '<a href="#top" id="top">x</a><a href="a.html#here">a</a><img src="_static/p.png">',
    "a.html": '<h1 id="here">A</h1><a href="index.html">back</a>'
              '<script src="file:///usr/share/javascript/mathjax/MathJax.js"></script>',
    "_static/p.png": "",
}


@pytest.mark.parametrize("page, link, problem", [
    ("index.html", None, None),
    ("a.html", '<a href="b.html">', "no such file"),
    ("a.html", '<a href="index.html#nowhere">', "no such anchor"),
    ("a.html", '<a href="#here">', None),
    ("a.html", '<img src="_static/q.png">', "no such file"),
    ("a.html", '<a href="https://example.org/">', None),
    ("a.html", '<a href="file:///etc/passwd">', "not a local link"),
    ("a.html", '<a href="sub/">', "no such file"),
])
def test_local_links_reach_their_file_and_anchor(tmp_path, page, link, problem):
    for name, text in PAGES.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text + (link if link and name == page else ""))
    broken = build.check_links(tmp_path)
    if problem is None:
        assert broken == []
    else:
        assert len(broken) == 1 and problem in broken[0], broken


MEASURE = ["games", "agents", "system_size"]
TABLES = """
<!-- columns: sim:measure -->
| column | type |
|---|---|
{rows}

<!-- columns: sweep:final.tsv -->
| column | type |
|---|---|
| `experiment` | text |
| *varied* | |
| *the measurement* | |
"""


@pytest.mark.parametrize("rows, problem", [
    (["games", "agents", "system_size"], None),
    (["games", "system_size", "agents"], "column 2 is agents in the program's table but system_size"),
    (["games", "agents"], "column 3 is system_size in the program's table but the end"),
    (["games", "agents", "system_size", "cut_bark"], "column 4 is the end in the program's table but cut_bark"),
])
def test_a_table_that_moves_fails_the_check(tmp_path, rows, problem):
    (tmp_path / "reference").mkdir()
    text = TABLES.format(rows="\n".join(f"| `{r}` | integer |" for r in rows))
    (tmp_path / "reference" / "tables.md").write_text(text)
    found = {"sim:measure": MEASURE,
             "sweep:final.tsv": ["experiment"] + check_reference.VARIED + MEASURE}
    problems = check_reference.check_tables(tmp_path, found)
    if problem is None:
        assert problems == []
    else:
        assert len(problems) == 1 and problem in problems[0], problems


def test_a_table_the_page_leaves_out_fails_the_check(tmp_path):
    (tmp_path / "reference").mkdir()
    (tmp_path / "reference" / "tables.md").write_text(TABLES.format(rows="| `games` | integer |\n| `agents` | integer |\n| `system_size` | integer |"))
    found = {"sim:measure": MEASURE,
             "sweep:final.tsv": ["experiment"] + check_reference.VARIED + MEASURE, "sim:agents": ["agent"]}
    assert check_reference.check_tables(tmp_path, found) == ["tables.md: the table sim:agents is not described"]


def test_runnable_marks_the_block_below_it(tmp_path):
    page = tmp_path / "p.md"
    page.write_text("text\n<!-- runnable -->\n```sh\necho one\necho two\n```\n\n```sh\nnot run\n```\n"
                    "<!-- runnable -->\n```python\nprint(1)\n```\n")
    assert run_examples.runnable_blocks(page) == [(3, "sh", "echo one\necho two\n"), (12, "python", "print(1)\n")]
    page.write_text("<!-- runnable -->\nno block\n")
    with pytest.raises(SystemExit):
        run_examples.runnable_blocks(page)
