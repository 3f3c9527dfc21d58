"""The model's functions over arrays give, bit for bit, the formants,
percepts and symbols of a run's vowels, broadcast as numpy does, and refuse
what is no such value."""

import math

import numpy as np
import pytest

import nolva


@pytest.fixture(scope="module")
def vowels():
    # Noisy games move the vowels off any round value.
    s = nolva.Simulation(seed=3, formant_noise=0.12, chance_of_new_agent=0.01)
    s.play(6000)
    v = s.vowels()
    assert len(v) > 50
    return v


def test_a_runs_vowels_bit_for_bit(vowels):
    f = nolva.formants(vowels.position, vowels.height, vowels.rounding)
    assert np.array_equal(f, vowels[["f1_hz", "f2_hz", "f3_hz", "f4_hz"]].to_numpy())
    assert np.array_equal(nolva.percept(f), vowels[["f1_bark", "f2_prime_bark"]].to_numpy())
    assert nolva.symbol(vowels.position, vowels.height, vowels.rounding).tolist() == vowels.symbol.tolist()


def test_arguments_broadcast():
    position, height = np.meshgrid(np.linspace(0, 1, 5), np.linspace(0, 1, 3))
    f = nolva.formants(position, height, 0.5)
    assert f.shape == (3, 5, 4) and f.dtype == np.float64
    assert np.array_equal(f[2, 1], nolva.formants(0.25, 1.0, 0.5))
    p = nolva.percept(f)
    assert p.shape == (3, 5, 2) and np.array_equal(p[2, 1], nolva.percept(nolva.formants(0.25, 1, 0.5)))
    assert nolva.symbol(position, height, 0.5).shape == (3, 5)
    assert isinstance(nolva.symbol(0, 1, 0), str)
    # Beyond the ends, the synthesiser takes the nearest end.
    assert np.array_equal(nolva.formants([-1, 2], 7, 0.5), nolva.formants([0, 1], 1, 0.5))


def test_nan_gives_nan_and_no_symbol():
    assert np.isnan(nolva.formants(math.nan, 0.5, 0.5)).all()
    assert nolva.symbol([0.5, math.nan], 0.5, 0.5).tolist()[1] is None


def test_distance():
    a, b = nolva.percept(nolva.formants([0.0, 1.0], [1.0, 0.0], [0.0, 1.0]))
    for lam in (0.0, 0.3, 1.0):
        # Euclidean in F1 and F2', F2' weighted by lambda.
        assert nolva.distance(a, b, lam) == math.sqrt((a[0] - b[0]) ** 2 + lam * ((a[1] - b[1]) ** 2))
        assert nolva.distance(a, b, lam) == nolva.distance(b, a, lam)
    assert nolva.distance(a, a, 0.3) == 0.0
    many = nolva.distance(np.stack([a, b, a]), a, 0.3)
    assert many.shape == (3,) and many[0] == 0 and many[1] == nolva.distance(b, a, 0.3)


def test_prototypes_are_heard_at_their_percepts():
    p = nolva.prototypes()
    assert len(p) == 22 and p.symbol.is_unique and p.symbol.dtype == "string"
    assert list(p.columns) == ["symbol", "position", "height", "rounding", "f1_bark", "f2_prime_bark"]
    heard = nolva.percept(nolva.formants(p.position, p.height, p.rounding))
    assert np.array_equal(heard, p[["f1_bark", "f2_prime_bark"]].to_numpy())
    assert nolva.symbol(p.position, p.height, p.rounding).tolist() == p.symbol.tolist()


@pytest.mark.parametrize("call, error", [
    (lambda: nolva.formants("front", 0.5, 0.5), ValueError),
    (lambda: nolva.formants([0.1, 0.2], [0.1, 0.2, 0.3], 0.5), ValueError),
    (lambda: nolva.formants(object(), 0.5, 0.5), TypeError),
    (lambda: nolva.percept([1.0, 2.0, 3.0]), ValueError),
    (lambda: nolva.percept(5.0), ValueError),
    (lambda: nolva.distance([1, 2], [1, 2, 3], 0.3), ValueError),
    (lambda: nolva.distance([1, 2], [1, 2], 1.5), ValueError),
    (lambda: nolva.distance([1, 2], [1, 2], math.nan), ValueError),
    (lambda: nolva.distance([1, 2], [1, 2], True), ValueError),
])
def test_bad_arguments(call, error):
    with pytest.raises(error):
        call()
