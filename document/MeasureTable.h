#pragma once

#include <string>

#include "io/Tsv.h"
#include "model/VowelSystem.h"

// The measurement as tidy tables (io/Tsv.h): snake_case column names with
// units where they matter, numbers in tsvNumber's shortest exact form.

// One row per measurement (the trace and the final state of a run).
std::string measurementHeader();
std::string measurementRow(const VowelSystemMeasurement& m);

// One row per category, numbered from 1 in the order of the measurement.
std::string categoryHeader();
std::string categoryRows(const VowelSystemMeasurement& m);

// The measurement for people, several lines.
std::string measurementText(const VowelSystemMeasurement& m);
