#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// FNV-1a, 64 bits: a short fingerprint of a long result (a saved file, the
// state after many games), so a test can pin it to one literal.
inline std::uint64_t digestOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The digest of the doubles' bit patterns, in order.
inline std::uint64_t digestOf(const std::vector<double>& values)
{
    std::vector<char> bytes(values.size() * sizeof(double));
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return digestOf(std::string_view(bytes.data(), bytes.size()));
}
