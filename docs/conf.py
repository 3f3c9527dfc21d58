# The Nolva handbook. tools/build-docs.sh copies this folder into the build
# tree, adds what it generates from the built programs (their --help, the
# parameter table) and the example notebooks, and builds it with warnings as
# errors and every cross-reference checked.
import os
import sys

project = "Nolva"
author = "Nolva developers"
copyright = "Nolva developers"
release = os.environ.get("NOLVA_VERSION", "")
version = release

extensions = [
    "myst_parser",
    "nbsphinx",
    "sphinx.ext.autodoc",
    "sphinx.ext.mathjax",
]
source_suffix = {".md": "markdown"}
myst_enable_extensions = ["dollarmath", "amsmath", "deflist", "colon_fence"]
myst_heading_anchors = 3
exclude_patterns = ["_build", "**.ipynb_checkpoints", "README.md"]

html_theme = "furo"
html_title = "Nolva handbook"
html_static_path = ["_static"]
# Offline: nothing is fetched from the web when a page is read. Formulas are
# drawn by Debian's MathJax (libjs-mathjax), which the package recommends.
mathjax_path = "file:///usr/share/javascript/mathjax/MathJax.js?config=TeX-AMS_CHTML"
# That MathJax is of the second generation: it is told where the formulas are.
mathjax2_config = {
    "tex2jax": {
        "inlineMath": [["\\(", "\\)"]],
        "displayMath": [["\\[", "\\]"]],
        "processEscapes": True,
        "processClass": "math|output_area",
        "ignoreClass": "tex2jax_ignore|mathjax_ignore|document",
    },
}
html_copy_source = False
html_show_sourcelink = False
html_show_sphinx = False

# The module's docstrings, from the build that made this handbook.
autodoc_member_order = "bysource"
autodoc_typehints = "none"

# Notebooks are run while the handbook is built, so that their output is the
# output of this build's module.
nbsphinx_execute = "always"
nbsphinx_timeout = 600
nbsphinx_requirejs_path = ""
nbsphinx_allow_errors = False

nitpicky = True


def docstring_as_written(app, what, name, obj, options, lines):
    """The module's docstrings are plain text, written for help(): shown as
    they are, not read as reStructuredText."""
    if any(line.strip() for line in lines):
        lines[:] = [".. code-block:: text", ""] + ["   " + line for line in lines] + [""]


def setup(app):
    app.connect("autodoc-process-docstring", docstring_as_written)
