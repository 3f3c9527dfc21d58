#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Typology.h"
#include "model/TypologyBaseline.h"

// The vowel system beside the world's languages, for people and as tidy
// tables (io/Tsv.h), shared by the runner, the sweep and the window.

// Finds the world's vowel inventories among the program's data files
// (io/DataFiles.h) and reads them. On failure nullopt and a message that names
// the file and where it was looked for. dataDir is one more place to look
// (findDataFile's `besides`).
// world: which table (worldFile) and which of its worlds.
std::optional<WorldInventories> loadWorldInventories(std::string& error, std::string_view dataDir = {},
                                                     World world = World::upsid);

// A count of languages: whole, or with two decimals where families are
// weighted.
std::string languagesCount(double count);

// "i e ɐ o u: 75 of the 131 languages with 5 vowel qualities (57.3%)", and
// the like for the sizes no language has.
std::string configurationShareText(const TypologyComparison& c);

// "2+2+1 (front, back, central), 3 heights: 60 of the 131 languages (45.8%)".
std::string structureShareText(const TypologyComparison& c);

// "ɐ more than once: ..." when two categories sound like one region; "" else.
std::string repeatedRegionsText(const Configuration& configuration);

// "Spanish (spa) 0.00": a language and its distance in Bark.
std::string languageDistanceText(const WorldInventories& world, const LanguageDistance& d);

// The comparison for people, several lines: the system, how common it is, the
// most common system of its size, the closest languages.
// With a baseline of the system's size, two lines on what chance gives.
std::string typologyText(const TypologyComparison& c, const WorldInventories& world,
                         const TypologyBaseline* baseline = nullptr);

std::string baselineText(const TypologyBaseline& b);

// The sweep's columns of a baseline, and their cells.
std::string baselineHeader();
std::string baselineCells(const TypologyBaseline& b);

// Every language by its distance to the system, closest first (rank 1), one
// row each, beside the system's own size and configuration.
std::string typologyHeader();
std::string typologyRows(const SystemVowels& system, const WorldInventories& world, double lambda);
