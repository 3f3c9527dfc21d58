// The synthesiser and perception for Python, element by element through the
// core's functions: an array of articulations gives exactly the formants and
// percepts a run gives them. The package's Python half broadcasts the
// arguments and shapes the results; here every array is flat and of equal
// length.

#include "python/ModelModule.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>

#include "model/Phoneme.h"
#include "model/Synthesiser.h"
#include "model/Typology.h"
#include "model/VowelSymbol.h"

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

py::ssize_t sameLength(std::initializer_list<const Doubles*> arrays)
{
    const py::ssize_t n = (*arrays.begin())->size();
    for (const Doubles* a : arrays)
        if (a->ndim() != 1 || a->size() != n)
            throw py::value_error("the arrays must be flat and of one length");
    return n;
}

// F1..F4 in Hz, one row per articulation.
py::array_t<double> formants(const Doubles& position, const Doubles& height, const Doubles& rounding)
{
    const py::ssize_t n = sameLength({&position, &height, &rounding});
    py::array_t<double> out({n, py::ssize_t(4)});
    const double *p = position.data(), *h = height.data(), *r = rounding.data();
    double* o = out.mutable_data();
    {
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i) {
            const FormantVector f = articulationToFormants(p[i], h[i], r[i]);
            o[4 * i] = f.F1;
            o[4 * i + 1] = f.F2;
            o[4 * i + 2] = f.F3;
            o[4 * i + 3] = f.F4;
        }
    }
    return out;
}

// F1 and F2' in Bark, one row per vowel of formants F1..F4.
py::array_t<double> percepts(const Doubles& f1, const Doubles& f2, const Doubles& f3, const Doubles& f4)
{
    const py::ssize_t n = sameLength({&f1, &f2, &f3, &f4});
    py::array_t<double> out({n, py::ssize_t(2)});
    const double *a = f1.data(), *b = f2.data(), *c = f3.data(), *d = f4.data();
    double* o = out.mutable_data();
    {
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i) {
            const Percept p = perceive(FormantVector{a[i], b[i], c[i], d[i]});
            o[2 * i] = p.f1;
            o[2 * i + 1] = p.f2Prime;
        }
    }
    return out;
}

py::array_t<double> distances(const Doubles& f1a, const Doubles& f2a, const Doubles& f1b, const Doubles& f2b,
                              double lambda)
{
    const py::ssize_t n = sameLength({&f1a, &f2a, &f1b, &f2b});
    py::array_t<double> out(n);
    const double *a1 = f1a.data(), *a2 = f2a.data(), *b1 = f1b.data(), *b2 = f2b.data();
    double* o = out.mutable_data();
    {
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i)
            o[i] = perceptualDistance(Percept{a1[i], a2[i]}, Percept{b1[i], b2[i]}, lambda);
    }
    return out;
}

// The IPA symbol of each articulation's region; None where an articulation
// is no number.
py::list symbols(const Doubles& position, const Doubles& height, const Doubles& rounding)
{
    const py::ssize_t n = sameLength({&position, &height, &rounding});
    const double *p = position.data(), *h = height.data(), *r = rounding.data();
    py::list out(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        if (std::isnan(p[i]) || std::isnan(h[i]) || std::isnan(r[i])) {
            out[i] = py::none();
            continue;
        }
        out[i] = py::str(vowelSymbolUtf8(vowelSymbol(Phoneme('a', p[i], h[i], r[i]))));
    }
    return out;
}

// The 22 prototypes in the written order: symbol, articulation, percept.
py::dict prototypes()
{
    py::list symbol, position, height, rounding, f1, f2Prime;
    for (const RegionPrototype& r : regionPrototypes()) {
        const Percept p = prototypePercept(r.code);
        symbol.append(py::str(vowelSymbolUtf8(r.code)));
        position.append(r.position);
        height.append(r.height);
        rounding.append(r.rounding);
        f1.append(p.f1);
        f2Prime.append(p.f2Prime);
    }
    py::dict d;
    d["symbol"] = symbol;
    d["position"] = position;
    d["height"] = height;
    d["rounding"] = rounding;
    d["f1_bark"] = f1;
    d["f2_prime_bark"] = f2Prime;
    return d;
}

}  // namespace

void defineModelCalls(py::module_& m)
{
    m.def("formants", &formants, py::arg("position"), py::arg("height"), py::arg("rounding"));
    m.def("percepts", &percepts, py::arg("f1"), py::arg("f2"), py::arg("f3"), py::arg("f4"));
    m.def("distances", &distances, py::arg("f1_a"), py::arg("f2_prime_a"), py::arg("f1_b"), py::arg("f2_prime_b"),
          py::arg("lambda"));
    m.def("symbols", &symbols, py::arg("position"), py::arg("height"), py::arg("rounding"));
    m.def("prototypes", &prototypes);
}
