#pragma once

#include <pybind11/pybind11.h>

// The module's batch-run calls: a sweep's results directory, held by the
// calling process, and one run played inside it (play_run).
void defineBatchCalls(pybind11::module_& m);
