#pragma once

#include <string>
#include <string_view>

// The SHA-256 digest of bytes as 64 lowercase hexadecimal digits: what a
// sweep knows a start file by, so that a file changed under the same name is
// told from the one its runs started from. Empty when the library cannot
// give one (it could not allocate, or has no SHA-256).
std::string sha256Hex(std::string_view bytes);

// Whether text is such a digest.
bool isSha256Hex(std::string_view text);
