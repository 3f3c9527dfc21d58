"""The model's own functions over numpy arrays: each value is computed by
the core's function a run uses, so it is bit for bit the run's.

    import numpy as np, nolva
    position, height = np.meshgrid(np.linspace(0, 1, 50), np.linspace(0, 1, 50))
    p = nolva.percept(nolva.formants(position, height, 0.0))   # shape (50, 50, 2)
    plt.scatter(p[..., 1], p[..., 0]); plt.gca().invert_xaxis(); plt.gca().invert_yaxis()

Arguments broadcast against each other as numpy's do; NaN gives NaN (and
no symbol), and an articulation outside 0..1 is taken at the nearest end,
as the synthesiser takes it.
"""

import numbers

import numpy as np
import pandas as pd

from . import _nolva

__all__ = ["formants", "percept", "distance", "symbol", "prototypes"]


def _flat(*values):
    try:
        arrays = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64) for v in values))
    except (TypeError, ValueError) as e:
        raise type(e)(f"expected numbers or arrays of numbers: {e}") from None
    return arrays[0].shape, [np.ascontiguousarray(a).ravel() for a in arrays]


def _last_axis(values, length, what):
    array = np.asarray(values, dtype=np.float64)
    if array.ndim == 0 or array.shape[-1] != length:
        raise ValueError(f"expected {what}: an array whose last axis has {length} values, not shape {array.shape}")
    return array


def formants(position, height, rounding):
    """The noise-free formants of articulations, as the synthesiser makes
    them: position (0 front .. 1 back), height (0 low .. 1 high) and
    rounding (0 spread .. 1 rounded), each a number or an array, to an
    array of their broadcast shape plus a last axis of F1, F2, F3, F4 in
    Hz. ValueError for arguments that are no numbers or do not broadcast,
    TypeError for objects that are no numbers at all."""
    shape, flat = _flat(position, height, rounding)
    return _nolva.formants(*flat).reshape(shape + (4,))


def percept(formant_values):
    """What a listener hears of vowels: from formants (a last axis of F1..F4
    in Hz, as formants() gives them) to a last axis of F1 and the effective
    second formant F2', both in Bark. ValueError when the last axis does not
    hold four values."""
    f = _last_axis(formant_values, 4, "formants F1..F4")
    shape, flat = _flat(f[..., 0], f[..., 1], f[..., 2], f[..., 3])
    return _nolva.percepts(*flat).reshape(shape + (2,))


def distance(a, b, lam):
    """The perceptual distance between percepts a and b (each a last axis
    of F1 and F2' in Bark, as percept() gives them), in Bark, with F2'
    weighted by lam (the `lambda` parameter, 0..1): a number for two
    percepts, an array of their broadcast shape otherwise. ValueError for
    a lam outside 0..1."""
    if isinstance(lam, bool) or not isinstance(lam, numbers.Real) or not 0 <= lam <= 1:
        raise ValueError(f"lambda must be a number from 0 to 1, not {lam!r}")
    a = _last_axis(a, 2, "percepts (F1, F2')")
    b = _last_axis(b, 2, "percepts (F1, F2')")
    shape, flat = _flat(a[..., 0], a[..., 1], b[..., 0], b[..., 1])
    result = _nolva.distances(*flat, float(lam)).reshape(shape)
    return float(result) if result.ndim == 0 else result


def symbol(position, height, rounding):
    """The IPA symbol of the region of the articulatory space each
    articulation lies in (as the vowels table and the window name it): a
    str for one articulation, an array of str (None where a value is NaN)
    of the broadcast shape otherwise. ValueError or TypeError as for
    formants()."""
    shape, flat = _flat(position, height, rounding)
    symbols = _nolva.symbols(*flat)
    if not shape:
        return symbols[0]
    out = np.empty(len(symbols), dtype=object)
    out[:] = symbols
    return out.reshape(shape)


def prototypes():
    """The 22 regions' prototypes, where the typology hears a language's
    vowel of each region: a DataFrame of symbol, position, height, rounding
    (the articulation, 0..1), f1_bark and f2_prime_bark (its noise-free
    percept), in the order in which configurations are written."""
    columns = _nolva.prototypes()
    frame = pd.DataFrame({name: np.asarray(values, dtype=np.float64) for name, values in columns.items()
                          if name != "symbol"})
    frame.insert(0, "symbol", pd.array(columns["symbol"], dtype="string"))
    return frame
