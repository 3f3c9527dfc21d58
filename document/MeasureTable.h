#pragma once

#include <string>
#include <string_view>

#include "io/Tsv.h"
#include "model/VowelSystem.h"

// The measurement as tidy tables (io/Tsv.h): snake_case column names with
// units where they matter, numbers in tsvNumber's shortest exact form.

// One row per measurement (the trace and the final state of a run).
std::string measurementHeader();
// The columns a measurement gets while the runner follows whether the run
// has settled: settled (1 or 0), settled_since (the games of the first
// measurement of the system as it is, NA before any) and ended_by (how the
// last step that ends once settled ended: settled or games, NA before any).
std::string settlingHeader();
std::string measurementRow(const VowelSystemMeasurement& m);

// One row per category, numbered from 1 in the order of the measurement;
// every row starts with prefix.
std::string categoryHeader();
std::string categoryRows(const VowelSystemMeasurement& m, std::string_view prefix = {});

// The population as it stands, one row per agent: its index (as remove-agent
// counts), its place in the agent space, its age in games, its step size and
// how many vowels it has. Every row starts with prefix (for example a run id
// and a tab), as the header should.
std::string agentHeader();
std::string agentRows(const Array<Agent>& population, std::string_view prefix = {});

// One row per vowel of every agent: the agent, the vowel's index in its
// repertoire, its articulation, its noise-free formants in Hz, F1 and F2' in
// Bark, its symbol, its uses and successes, and the number of its category in
// the measurement m of the same population (as categoryRows numbers them; NA
// for the vowels of agents a sampled measurement left out).
std::string vowelHeader();
std::string vowelRows(const Array<Agent>& population, const VowelSystemMeasurement& m,
                      std::string_view prefix = {});

// The measurement for people, several lines.
std::string measurementText(const VowelSystemMeasurement& m);
