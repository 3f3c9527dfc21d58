"""Parameters from Python are read and checked as their dialog reads them:
the same values pass, the same values fail with the dialog's message, under
either spelling of the name."""

import math

import numpy as np
import pytest

import nolva

# (name as given, value, the runner's `set` text, the dialog's message or None)
CASES = [
    ("formant_noise", 0.15, "0.15", None),
    ("formantNoise", "0.2", "0.2", None),
    ("formant_noise", 1, "1", None),
    ("formant_noise", 1.5, "1.5", "Please enter a number between 0 and 1."),
    ("formant_noise", -0.0001, "-0.0001", "Please enter a number between 0 and 1."),
    ("formant_noise", "abc", "abc", "Please enter a number."),
    ("formant_noise", math.nan, "nan", "Please enter a number."),
    ("formant_noise", math.inf, "inf", "Please enter a number."),
    ("formant_noise", " 0.5 ", "0.5", None),
    ("formant_noise", np.float32(0.25), "0.25", None),
    ("distance_importance", 10, "10", None),
    ("distance_importance", 10.000001, "10.000001", "Please enter a number between 0 and 10."),
    ("lambda", 1e-05, "1e-05", None),
    ("number_of_cycles", 50000, "50000", None),
    ("numberOfCycles", 0, "0", "Please enter an integer between 1 and 50000."),
    ("number_of_cycles", 2.5, "2.5", "Please enter an integer."),
    ("number_of_cycles", np.int64(7), "7", None),
    ("number_of_cycles", 10**30, str(10**30), "Please enter an integer between 1 and 50000."),
    ("chance_of_dying", "", "", None),  # the runner cannot pass an empty word
]


def python_name(name):
    return "".join("_" + c.lower() if c.isupper() else c for c in name)


def runner_name(name):
    parts = python_name(name).split("_")
    return parts[0] + "".join(p.title() for p in parts[1:])


@pytest.mark.parametrize("name, value, text, message", CASES[:-1])
def test_values_as_the_dialog_takes_them(sim_runner, name, value, text, message):
    s = nolva.Simulation()
    before = s.parameters[name]
    done = sim_runner("-e", f"set {runner_name(name)} {text}", "-e", "state", check=False)
    if message is None:
        assert done.returncode == 0
        s.parameters[name] = value
        assert s.parameters[python_name(name)] == float(text)
        assert s.parameters[runner_name(name)] == float(text)
        # The distance dialog leaves the document unmodified.
        assert s.modified == (python_name(name) not in ("distance_importance", "distance_threshold"))
    else:
        assert done.stderr.decode() == f"nolva-sim: line 1: {message}\n"
        with pytest.raises(ValueError) as e:
            s.parameters[name] = value
        assert str(e.value) == f"{name}: {message}"
        assert s.parameters[name] == before
        assert not s.modified
        with pytest.raises(ValueError, match=message.replace(".", r"\.")):
            nolva.Simulation(**{name: value})


def test_empty_text_is_refused():
    with pytest.raises(ValueError, match=r"chance_of_dying: Please enter a number\."):
        nolva.Simulation().parameters["chance_of_dying"] = ""


def test_names_kinds_and_mapping():
    s = nolva.Simulation(formant_noise=0.12, numberOfCycles=300)
    names = nolva.parameter_names()
    assert names[0] == "step_size_young" and "formant_noise" in names
    assert list(s.parameters) == names and len(s.parameters) == len(names)
    assert s.parameters["formant_noise"] == 0.12 and s.parameters["formantNoise"] == 0.12
    assert isinstance(s.parameters["number_of_cycles"], int) and s.parameters["number_of_cycles"] == 300
    assert "formantNoise" in s.parameters and "formant-noise" not in s.parameters
    assert dict(s.parameters)["lambda"] == 0.3
    # Parameters no dialog edits have no name here either.
    assert "clean_up_min_uses" not in s.parameters


@pytest.mark.parametrize("action, error", [
    (lambda s: s.parameters["no_such"], KeyError),
    (lambda s: s.parameters.__setitem__("no_such", 1), KeyError),
    (lambda s: s.parameters.__setitem__("formant_noise", True), TypeError),
    (lambda s: s.parameters.__setitem__("formant_noise", None), TypeError),
    (lambda s: s.parameters.__setitem__("formant_noise", [0.1]), TypeError),
    (lambda s: s.parameters.__delitem__("formant_noise"), TypeError),
    (lambda s: nolva.Simulation(no_such=1), TypeError),
    (lambda s: nolva.Simulation(seed=-1), ValueError),
    (lambda s: nolva.Simulation(seed=2**32), ValueError),
    (lambda s: nolva.Simulation(seed=1.5), ValueError),
    (lambda s: nolva.Simulation(seed=1, share=s), ValueError),
])
def test_wrong_names_and_types(action, error):
    s = nolva.Simulation()
    with pytest.raises(error):
        action(s)
    assert s.parameters["formant_noise"] == 0.1


def test_each_simulation_owns_its_parameters_unless_shared():
    a = nolva.Simulation(formant_noise=0.2)
    b = nolva.Simulation()
    assert b.parameters["formant_noise"] == 0.1 and a.parameters["formant_noise"] == 0.2
    c = nolva.Simulation(share=a)
    c.parameters["lambda"] = 0.4
    assert a.parameters["lambda"] == 0.4 and b.parameters["lambda"] == 0.3
