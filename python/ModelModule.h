#pragma once

#include <pybind11/pybind11.h>

// The model's own functions over numpy arrays: formants, percepts,
// distances, symbols and the region prototypes, each value computed by the
// core's own function, so bit for bit what a run computes.
void defineModelCalls(pybind11::module_& m);
