#pragma once

#include <string>

#include "model/VowelSystem.h"

// The measurement as tidy tables: tab-separated, a header row, snake_case
// column names with units where they matter, '.' decimals whatever the
// locale, NA where a value is undefined. R's read.delim and pandas'
// read_csv(sep='\t') read them unchanged.

// A number in the shortest text that reads back to the same double; NA for
// not-a-number, Inf and -Inf for infinities.
std::string tsvNumber(double value);

// One row per measurement (the trace and the final state of a run).
std::string measurementHeader();
std::string measurementRow(const VowelSystemMeasurement& m);

// One row per category, numbered from 1 in the order of the measurement.
std::string categoryHeader();
std::string categoryRows(const VowelSystemMeasurement& m);

// The measurement for people, several lines.
std::string measurementText(const VowelSystemMeasurement& m);
