#pragma once

#include <pybind11/pybind11.h>

// The module's table calls: read_table and parse_table, which give a table's
// columns for the package's DataFrames.
void defineTableCalls(pybind11::module_& m);
