#pragma once

// The sweep's pictures drawn from its tables (see NolvaPlot.cpp for what
// each shows) into dir, adding the files to written. False with error
// ("PATH: why", one line a picture) when a picture cannot be written; the
// others are still drawn.

#include <string>
#include <vector>

#include "plot/SweepTables.h"

// system_size_<parameter>, one per varied parameter (or only data.only).
bool plotSystemSize(const SweepData& data, const std::string& dir, std::vector<std::string>& written,
                    std::string& error);
// success_over_games and vowels_over_games.
bool plotOverGames(const SweepData& data, const std::string& dir, std::vector<std::string>& written,
                   std::string& error);
// vowels_<run-id>.
bool plotVowels(const RunPicture& picture, const std::vector<VariedValues>& varied, const std::string& dir,
                std::vector<std::string>& written, std::string& error);
