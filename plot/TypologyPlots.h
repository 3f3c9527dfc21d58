#pragma once

#include <string>
#include <vector>

// Draws the pictures of a sweep's vowel systems beside the world's languages
// (typology_*.svg and .png, see TypologyPlots.cpp) from the sweep's
// typology.tsv and systems.tsv into dir, adding the files to written. False
// with error when a table or the world's inventories cannot be read or a
// picture cannot be written. by: a varied parameter whose values split the
// runs into groups drawn side by side ("" for none).
bool plotTypology(const std::string& sweepDir, const std::string& dir, std::vector<std::string>& written,
                  std::string& error, const std::string& by = {});
