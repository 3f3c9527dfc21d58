/*
 * Builds a file image through chained calls that append to one string, so the order of calls is
 * the order of fields.
 */
#pragma once

#include <cstring>
#include <string>

// Little-endian building blocks for hand-made vowel-system files.
struct Bytes {
    std::string data;
    Bytes& u8(unsigned v)
    {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& f64(double v)
    {
        char b[8];
        std::memcpy(b, &v, 8);
        data.append(b, 8);
        return *this;
    }
};
