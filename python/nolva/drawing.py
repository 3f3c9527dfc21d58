"""A simulation's vowel space drawn with matplotlib: every agent's vowels
in the F2'/F1 plane as phoneticians draw it (front to the left, high at the
top), each category's symbol at its centre, over the space the synthesiser
can reach. Needs matplotlib; nothing here touches pyplot's global figures
unless asked to."""

import io

import numpy as np

from . import model

__all__ = ["vowel_space"]


def _reachable(steps=25):
    """The percepts of a grid of articulations, rounded and not."""
    grid = np.linspace(0.0, 1.0, steps)
    position, height, rounding = np.meshgrid(grid, grid, [0.0, 1.0])
    return model.percept(model.formants(position, height, rounding)).reshape(-1, 2)


def vowel_space(simulation, ax=None):
    """Draws the simulation's vowel space on ax (a matplotlib Axes; a new
    Figure of its own when None) and gives the Figure."""
    if ax is None:
        from matplotlib.figure import Figure
        figure = Figure(figsize=(5.5, 4.5))
        ax = figure.add_subplot()
    else:
        figure = ax.figure
    space = _reachable()
    ax.scatter(space[:, 1], space[:, 0], s=4, color="0.85", label="reachable")
    vowels = simulation.vowels()
    systems = simulation.systems()
    if len(vowels):
        colours = vowels.category.fillna(0).astype("int64").to_numpy() % 10
        ax.scatter(vowels.f2_prime_bark, vowels.f1_bark, s=10, alpha=0.6, c=colours, cmap="tab10", vmin=0, vmax=9,
                   label="vowels")
    for row in systems.itertuples():
        ax.annotate(str(row.symbol), (row.f2_prime_bark, row.f1_bark), fontsize=15, ha="center", va="center",
                    fontweight="bold")
    ax.set_xlim(space[:, 1].max() + 0.5, space[:, 1].min() - 0.5)
    ax.set_ylim(space[:, 0].max() + 0.5, space[:, 0].min() - 0.5)
    # A vowel-system file keeps no count of games: an opened one shows none.
    games = f", {simulation.games_played} games" if simulation.games_played else ""
    ax.set(xlabel="F2' (Bark)", ylabel="F1 (Bark)",
           title=f"{simulation.agent_count} agents{games}, {len(systems)} categories")
    return figure


def png(simulation):
    """The drawing as PNG bytes, or None without matplotlib."""
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        return None
    figure = vowel_space(simulation)
    out = io.BytesIO()
    figure.savefig(out, format="png", dpi=80)
    return out.getvalue()
