"""Simulations of how a population of agents comes to share a vowel system.

Each Simulation is a population of agents that play imitation games with
noisy vowels, exactly as the windowed program and the runner nolva-sim play
them: the same seed and the same steps give the same bytes.

    import nolva
    s = nolva.Simulation(seed=1, formant_noise=0.15)
    s.play(20000)
    print(s.measure())          # the runner's `measure` as a one-row DataFrame
    s.vowels()                  # every agent's vowels
    s.save("run.nolva")

Results are pandas DataFrames with the runner's column names; a sweep's
results directory reads with nolva.read_sweep(directory).

What the package offers:

  Simulation(seed, agents=, **parameters)  a population and its games: play
      (with measure_every= for the trace), single, step, measure, systems,
      agents, vowels, params, typology, save, checkpoint, start_from, film,
      dump, wav, add_agent, remove_agent, plot; its parameters a Parameters
      mapping; what play collects a Collected
  open(path, seed), start_from(path, seed)  a simulation from a file, as the
      runner's `open` and `start-from` begin
  batch_run(vary=, seeds=, games=, ...)    a grid times seeds on threads or any
      executor, giving nolva-sweep's tables; experiment_text() the file it runs
  read_sweep(directory), read_table(path)  a sweep's tables (SweepResults),
      or one table
  formants, percept, distance, symbol, prototypes   the model's functions
      over numpy arrays (Hz, Bark), bit for bit the core's
  parameter_names()                        the settable parameters

Errors are exceptions with the runner's messages: ValueError for a value or
a file's content the programs refuse, OSError (FileNotFoundError,
PermissionError...) for what the system refuses, TypeError for an argument
of the wrong kind, IndexError for an agent that is not there.
"""

import collections.abc
import numbers
import os
import sys


def _wrong_interpreter(missing):
    from ._built_for import INTERPRETER, VERSION
    return ImportError(
        f"nolva: {missing} for {sys.executable} (Python {sys.version.split()[0]}). The module was built for "
        f"{INTERPRETER} (Python {VERSION}): run that interpreter, or build the module for this one with "
        f"cmake -DPython_EXECUTABLE={sys.executable} and numpy and pandas installed for it.")


try:
    import pandas  # noqa: F401  (every table is a DataFrame)
except ImportError:
    raise _wrong_interpreter("pandas cannot be imported") from None
try:
    from . import _nolva
except ImportError as e:
    raise _wrong_interpreter(f"the compiled module cannot be loaded ({e})") from None
from .sweep import (AGENT_TYPES, CATEGORY_TYPES, MEASUREMENT_TYPES, VOWEL_TYPES, SweepResults,
                    fs_path as _path, parse_table as _parse_table, read_sweep, read_table)

from .batch import batch_run, experiment_text
from .model import distance, formants, percept, prototypes, symbol

__version__ = _nolva.__version__
__all__ = ["Simulation", "Parameters", "open", "read_sweep", "read_table", "SweepResults",
           "parameter_names", "batch_run", "experiment_text", "Collected", "start_from",
           "formants", "percept", "distance", "symbol", "prototypes"]

def _snake(name):
    return "".join("_" + c.lower() if c.isupper() else c for c in name)


_ROWS = _nolva.parameter_rows()
# Both spellings of every parameter lead to its row: the runner's
# (formantNoise) and Python's (formant_noise).
_ROW_OF = {name: row for row in _ROWS for name in (row["name"], _snake(row["name"]))}


def parameter_names():
    """The names of the settable parameters, in snake_case, in the order of
    the parameter set. Each is also accepted in the runner's spelling
    (formant_noise and formantNoise)."""
    return [_snake(row["name"]) for row in _ROWS]


def _row(key):
    row = _ROW_OF.get(key) if isinstance(key, str) else None
    if row is None:
        raise KeyError(f"unknown parameter {key!r}")
    return row


def _number_text(name, value):
    """A number of a call as the text the runner would be given."""
    try:
        return _field_text(value)
    except TypeError:
        raise TypeError(f"{name} is a number, not {type(value).__name__}") from None


def _field_text(value):
    """The text a dialog field would hold for a value: a number as its
    shortest exact decimal text, a string as it is."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        raise TypeError("a parameter is a number, not a bool")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    raise TypeError(f"a parameter is a number, not {type(value).__name__}")


class Parameters(collections.abc.MutableMapping):
    """The parameters of a simulation, as a mapping from name to value.

    Keys are the snake_case names (formant_noise); the runner's names
    (formantNoise) are accepted as well. A value is read and checked as the
    parameter's dialog field reads it: outside its range, or not a number,
    it raises ValueError with the dialog's message and nothing changes.
    Numbers and their texts ("0.15") are both accepted.
    """

    def __init__(self, core):
        self._core = core

    def __getitem__(self, key):
        return _nolva.parameter(self._core, _row(key)["name"])

    def __setitem__(self, key, value):
        row = _row(key)
        try:
            _nolva.set_parameter(self._core, row["name"], _field_text(value))
        except ValueError as e:
            raise ValueError(f"{key}: {e}") from None

    def __delitem__(self, key):
        raise TypeError("a parameter cannot be deleted, only set")

    def __iter__(self):
        return iter(parameter_names())

    def __len__(self):
        return len(_ROWS)

    def __contains__(self, key):
        return isinstance(key, str) and key in _ROW_OF

    def __repr__(self):
        return repr(dict(self))


class Collected(collections.namedtuple("Collected", "trace categories agents vowels")):
    """What Simulation.play(games, measure_every=K, ...) collected: the
    trace, and the categories, agents and vowels at each measurement (None
    for those not asked), each a DataFrame led by `games`."""
    __slots__ = ()


class Simulation:
    """A population of agents and the games they play.

    Simulation(seed=1, agents=20, **parameters) makes a new document as the
    runner does at start-up (`agents` founders, no vowels) with the random
    generator in state `seed`, then sets the parameters given as keywords,
    by either spelling (formant_noise=0.15 or formantNoise=0.15); see
    nolva.parameter_names(). A value a parameter's dialog refuses raises
    ValueError, an unknown keyword TypeError; nothing is made then.

    Each simulation owns its parameters, random generator and counters, so
    simulations in different threads run at once (play() lets other Python
    threads run). Simulation(share=other) makes a second document on
    other's parameters, generator and counters instead, as the documents of
    the windowed program share them; no seed then, and only one of the two
    plays at a time.
    """

    def __init__(self, seed=None, *, share=None, agents=20, **parameters):
        seed, share = _seed_and_share(seed, share)
        agents = _founders(agents)
        for key, value in parameters.items():
            if key not in _ROW_OF:
                raise TypeError(f"Simulation() got an unexpected keyword argument {key!r} "
                                f"(unknown parameter; see nolva.parameter_names())")
            _nolva.check_parameter(_row(key)["name"], _field_text(value), key)
        # The document and its simulation live in _core; a Simulation whose
        # __init__ did not run has none, and every call says so.
        self._core = _nolva.make_simulation(seed, share, None, agents)
        for key, value in parameters.items():
            self.parameters[key] = value

    @property
    def games_played(self):
        """Games played since the document was made or opened."""
        return _nolva.games_played(self._core)

    @property
    def agent_count(self):
        """The number of agents."""
        return _nolva.agent_count(self._core)

    @property
    def modified(self):
        """True when the population or a parameter changed since the
        document was made, opened or saved."""
        return _nolva.modified(self._core)

    @property
    def path(self):
        """The file the document was last opened from or saved to ('' for
        none); a name that is not UTF-8 as os.fsdecode gives it."""
        return os.fsdecode(_nolva.path(self._core))

    def __copy__(self):
        raise TypeError("a Simulation cannot be copied; save() it and nolva.open() the file")

    __deepcopy__ = __reduce_ex__ = lambda self, *args: self.__copy__()

    def __repr__(self):
        name = f" {self.path!r}" if self.path else ""
        return f"<nolva.Simulation{name}: {self.agent_count} agents, {self.games_played} games>"

    def plot(self, ax=None):
        """The vowel space as a matplotlib Figure: every agent's vowels in
        the F2'/F1 plane (Bark; front to the left, high at the top), each
        category's symbol at its centre, over the space the synthesiser
        reaches. Drawn on ax when given. ImportError without matplotlib."""
        from .drawing import vowel_space
        return vowel_space(self, ax)

    def _repr_png_(self):
        # What a notebook shows for a Simulation: plot() as a picture.
        from .drawing import png
        return png(self)

    # -- the document ------------------------------------------------------

    def new(self, agents=20):
        """Replaces the population by a new document's of `agents` founders
        (the runner's `new N`): the first half around (3, 3), the rest around
        (7, 7). The random generator and the parameters go on, except the six
        a new document resets."""
        _nolva.new(self._core, _founders(agents))

    def open(self, path):
        """Replaces the population by a vowel-system file's (the runner's
        `open`); the file's parameters become this simulation's. A file that
        cannot be read raises OSError (FileNotFoundError, PermissionError...),
        one that is no vowel-system file ValueError; either way nothing
        changes."""
        _nolva.open(self._core, _path(path))

    def save(self, path):
        """Saves the population and its parameters as a vowel-system file.
        The file is replaced only once the new one is complete."""
        _nolva.save(self._core, _path(path))

    def checkpoint(self, path):
        """Saves everything the run needs to go on exactly (the runner's
        `checkpoint PATH`): the population, the parameters, the random
        generator and the counters. nolva.open(path) goes on from it as if
        never stopped; start_from(path) takes all but the generator. The
        file is replaced only once the new one is complete; OSError when
        it cannot be written, and the old file stays as it was."""
        _nolva.checkpoint(self._core, _path(path))

    def start_from(self, path):
        """Replaces the document by a run's start (the runner's
        `start-from`): a checkpoint's population, parameters and counters
        with this simulation's own random generator going on, so that runs
        of several seeds from one checkpoint differ; a vowel-system file
        opens as open() opens it. OSError or ValueError as for open()."""
        _nolva.start_from(self._core, _path(path))

    def film(self, path, every=None):
        """From now on, appends a snapshot of every agent's vowels to path
        at once and every `every` games after (the runner's `film PATH
        EVERY`), whatever plays them: play(), single() or step();
        nolva-plot film PATH OUT draws the file as a film. film(None)
        stops it. The file is one process's at a time; a file that holds
        something else is refused (OSError), and so is an every below 1
        (ValueError). A snapshot that cannot be written stops the film and
        the call that played the game raises OSError; its games stay."""
        if path is None:
            _nolva.stop_film(self._core)
            return
        if isinstance(every, bool) or not isinstance(every, numbers.Integral):
            raise TypeError("every is a whole number of games")
        _nolva.start_film(self._core, _path(path), int(every))

    def dump(self, path):
        """Writes every agent's vowels to path as text (the runner's `dump`)."""
        _nolva.dump(self._core, _path(path))

    def log(self, path=None):
        """With a path: logs every game from now on to that file, which is
        emptied first (one line per game: agents, result, mean vowels per
        agent; the runner's --log PATH with `log on`). Making or opening a
        document empties it again and, as in nolva-sim and the window, turns
        logging off, with a warning; log(path) turns it on again. Without a
        path: logging stops."""
        if path is None:
            _nolva.set_logging(self._core, False)
            return
        _nolva.log_to(self._core, _path(path))

    def wav(self, position, height, rounding, path):
        """Writes the vowel of that articulation (each 0..1) as a WAV file:
        what Play in the phoneme window sounds, 0.3 s at 11025 Hz. Each
        number is read as the runner's `wav` reads it: NaN and infinities
        raise ValueError."""
        texts = [_number_text(name, value) for name, value in
                 (("position", position), ("height", height), ("rounding", rounding))]
        _nolva.wav(self._core, *texts, _path(path))

    # -- playing -----------------------------------------------------------

    def play(self, games=None, measure_every=None, *, categories=False, agents=False, vowels=False):
        """Plays `games` games as one batch (Games > Multiple, the runner's
        `multiple`); by default number_of_cycles games. Other Python threads
        run meanwhile. Ctrl-C (KeyboardInterrupt) stops a play in the main
        thread after the game being played; the games played so far stay
        (and what was being collected is lost).

        With measure_every=K, gives the trace of the play: the measurement
        after every K games of it, as the runner's `trace PATH K` started
        just before writes it (a DataFrame with the columns of measure(),
        no row before K games). With categories, agents or vowels True as
        well, gives a Collected instead, whose `trace` is that DataFrame and
        whose `categories` (the runner's `trace-systems`), `agents` and
        `vowels` hold the tables of systems(), agents and vowels() at each
        measurement, each led by a `games` column. Measuring draws no
        random number: the games are those of play(games).

        TypeError for a count that is no whole number (or categories,
        agents or vowels without measure_every); ValueError for a negative
        count or a measure_every below 1."""
        if games is None:
            games = self.parameters["number_of_cycles"]
        if isinstance(games, bool) or not isinstance(games, numbers.Integral):
            raise TypeError("games must be a whole number")
        extras = bool(categories) or bool(agents) or bool(vowels)
        if measure_every is None:
            if extras:
                raise TypeError("categories, agents and vowels are collected at each measurement: "
                                "give measure_every too")
            _nolva.play(self._core, int(games), 0, False, False, False)
            return None
        if isinstance(measure_every, bool) or not isinstance(measure_every, numbers.Integral):
            raise TypeError("measure_every must be a whole number")
        if measure_every < 1:
            raise ValueError(f"measure_every must be at least 1, not {measure_every}")
        _, trace, systems, agent_table, vowel_table = _nolva.play(
            self._core, int(games), int(measure_every), bool(categories), bool(agents), bool(vowels))
        trace = _parse_table(trace, MEASUREMENT_TYPES, "trace")
        if not extras:
            return trace

        def led_by_games(text, types, name):
            return None if text is None else _parse_table(text, {"games": "int", **types}, name)

        return Collected(trace, led_by_games(systems, CATEGORY_TYPES, "categories"),
                         led_by_games(agent_table, AGENT_TYPES, "agents"),
                         led_by_games(vowel_table, VOWEL_TYPES, "vowels"))

    def single(self):
        """Plays one game (Games > Single, the runner's `single`)."""
        _nolva.single(self._core)

    def step(self, steps=1):
        """Plays `steps` steps of continuous play (the runner's `step`);
        Ctrl-C stops it as it stops play()."""
        if isinstance(steps, bool) or not isinstance(steps, numbers.Integral):
            raise TypeError("steps must be a whole number")
        _nolva.step(self._core, int(steps))

    def add_agent(self, count=1):
        """Adds `count` new agents (Agent > Add, the runner's `add-agent N`),
        each with no vowels at a random place. ValueError for a count
        outside 0..5000."""
        if isinstance(count, bool) or not isinstance(count, numbers.Integral):
            raise TypeError("the number of agents is a whole number")
        _nolva.add_agents(self._core, int(count))

    def remove_agent(self, index):
        """Removes agent `index` (0 is the first); IndexError when there is
        no such agent."""
        if isinstance(index, bool) or not isinstance(index, numbers.Integral):
            raise TypeError("an agent's index is a whole number")
        _nolva.remove_agent(self._core, int(index))

    # -- looking -----------------------------------------------------------

    @property
    def parameters(self):
        """The parameters as a mapping (see Parameters); setting one checks
        it as its dialog does."""
        return Parameters(self._core)

    @parameters.setter
    def parameters(self, values):
        for key, value in dict(values).items():
            self.parameters[key] = value

    @property
    def state(self):
        """The state of the last game (the runner's `state`) as a dict:
        agents, speaker and hearer (indices, -1 before the first game),
        result (1 success), average_success, the two vowels' symbols, their
        repertoire sizes, change (agents born minus died in the last step or
        batch) and games."""
        return _nolva.state(self._core)

    @property
    def stats(self):
        """The phoneme counters (the runner's `stats`): imitated, random,
        shifted, deleted, merged. They count for every simulation sharing
        this one's generator."""
        return _nolva.stats(self._core)

    @property
    def agents(self):
        """The agents as a DataFrame, the runner's `agents` table: agent (the
        index remove_agent takes), x and y (place in the agent space),
        age_games, step_size, vowels (repertoire size)."""
        return self._table("agents")

    def vowels(self, path=None):
        """Every agent's vowels as a DataFrame, the runner's `vowels` table:
        agent, vowel (index in the agent's repertoire), position, height,
        rounding (articulation, 0..1), f1_hz..f4_hz (noise-free formants),
        f1_bark and f2_prime_bark (as perceived), symbol (IPA), uses,
        successes and category (its category in systems()). With a path,
        also writes the runner's table there."""
        return self._table("vowels", path)

    def measure(self, path=None):
        """The measurement of the vowel system (the runner's `measure`) as a
        one-row DataFrame with the runner's columns: games, agents,
        average_success, vowels_mean, vowels_min, vowels_max, categories,
        system_size, agents_measured, cut_bark. With a path, also writes it
        there as the runner's one-row table."""
        return self._table("measure", path)

    def systems(self, path=None):
        """The vowel system's categories (the runner's `systems`) as a
        DataFrame, most shared first: category, symbol, f1_bark,
        f2_prime_bark, position, height, rounding, agents, share, vowels,
        success_ratio. With a path, also writes the runner's table there."""
        return self._table("systems", path)

    def params(self, path=None):
        """Every parameter and its value, the runner's `params` table, as a
        DataFrame of parameter (the runner's spelling) and value (float64;
        whole-number parameters hold whole values), in the order of the
        parameter set, then the four no command sets. With a path, also
        writes the runner's table there."""
        return self._table("params", path)

    def typology(self, path=None, world="upsid"):
        """The vowel system beside the world's languages (the runner's
        `typology --world WORLD PATH`): one row per language, closest first,
        with the system's size and configuration, the language's inventory,
        its structure and its distance in Bark at this simulation's lambda,
        raw and normalised. world: "upsid", "phoible" (one inventory per
        language) or "phoible-families". With a path, also writes the
        runner's table there. OSError when the world's inventories cannot be
        read, ValueError for another world."""
        return self._table("typology", path, world)

    def _table(self, kind, path=None, world="upsid"):
        # The very text the runner writes, read back as read_table reads it:
        # the same columns, every number the same double.
        text = _nolva.table(self._core, kind, None if path is None else _path(path), _BUILD_DATA_DIR, world)
        return _parse_table(text, _TABLE_TYPES[kind], kind)


# The data files of the build tree the package was built in (build/python/nolva
# beside build/share/nolva); an installed package finds the installed ones.
_BUILD_DATA_DIR = os.fsencode(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "nolva"))

_TABLE_TYPES = {"measure": MEASUREMENT_TYPES, "systems": CATEGORY_TYPES, "agents": AGENT_TYPES,
                "vowels": VOWEL_TYPES, "params": {"parameter": "text", "value": "float"},
                "typology": {"system_size": "int", "system_configuration": "text", "rank": "int", "language": "text",
                             "upsid_number": "int", "iso639_3": "text", "vowel_qualities": "int",
                             "configuration": "text", "distance_bark": "float", "front_periphery": "int",
                             "back_periphery": "int", "central": "int", "heights": "int", "same_structure": "int",
                             "normalised_distance_bark": "float"}}


def _seed_and_share(seed, share):
    """The generator's start state, and the simulation whose parameters and
    generator a new document shares (None for its own)."""
    if share is None:
        return _seed(seed), None
    if not isinstance(share, Simulation):
        raise TypeError("share must be another Simulation")
    if seed is not None:
        raise ValueError("a simulation that shares another's random generator takes no seed")
    return None, share._core


def _founders(agents):
    if isinstance(agents, bool) or not isinstance(agents, numbers.Integral) or not 0 <= agents <= 5000:
        raise ValueError(f"invalid number of agents {agents!r} (expected 0 to 5000)")
    return int(agents)


def _seed(seed):
    if seed is None:
        return 1
    if isinstance(seed, bool) or not isinstance(seed, numbers.Integral) or not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError(f"invalid seed {seed!r} (expected 0 to 4294967295)")
    return int(seed)


def open(path, seed=None, *, share=None):
    """A Simulation whose first document is the vowel-system file at path
    (the runner's `nolva-sim --seed SEED -e 'open PATH'`): its population
    and parameters, the random generator in state `seed` (default 1).
    OSError when the file cannot be read, ValueError when it is no
    vowel-system file."""
    seed, share = _seed_and_share(seed, share)
    simulation = Simulation.__new__(Simulation)
    simulation._core = _nolva.make_simulation(seed, share, _path(path))
    return simulation


def start_from(path, seed=None, *, share=None):
    """A Simulation whose first document is a run's start from the file at
    path (the runner's `nolva-sim --seed SEED -e 'start-from PATH'`): a
    checkpoint's population, parameters and counters, with the random
    generator in state `seed` (default 1) rather than the checkpoint's, so
    that several seeds from one checkpoint are several runs; a
    vowel-system file as open() opens it. OSError or ValueError as for
    open()."""
    seed, share = _seed_and_share(seed, share)
    simulation = Simulation.__new__(Simulation)
    simulation._core = _nolva.make_simulation(seed, share, _path(path), as_start=True)
    return simulation
