#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the program finds the files it ships beside itself (the world's vowel
// inventories, for instance), given their name inside the data directory
// ("typology/vowel-inventories.tsv"). Tried in this order, the first that
// holds a regular file wins:
//
//  1. $NOLVA_DATA_DIR, when set and not empty (a relocated data directory);
//  2. ../share/nolva beside the running program's own folder: an installed
//     program under any prefix, and the build tree, which mirrors that layout
//     (build/bin/ and build/share/nolva/);
//  3. `besides`, when not empty: a data directory the caller knows of (the
//     Python package's build tree, whose program is the interpreter);
//  4. the data directory the build was configured to install to.
//
// nullopt, with the places tried in `tried` (one a line), when none has it.
std::optional<std::string> findDataFile(std::string_view name, std::string* tried = nullptr,
                                        std::string_view besides = {});
