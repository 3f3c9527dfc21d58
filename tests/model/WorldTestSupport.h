#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "model/Typology.h"

// The world's inventories as the project ships them, read once for all the
// typology tests of a binary; a table that does not read stops them at once.
inline const WorldInventories& world()
{
    static const WorldInventories inventories = [] {
        std::ifstream in(NOLVA_WORLD_INVENTORIES, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto read = parseWorldInventories(text, error);
        if (!read)
            throw std::runtime_error(NOLVA_WORLD_INVENTORIES ": " + error);
        return *read;
    }();
    return inventories;
}
