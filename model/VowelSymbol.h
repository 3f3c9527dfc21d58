#pragma once

#include <string>

struct Phoneme;

// The 8-bit code, in the phonetic font's encoding, of the region of the
// articulatory cube the phoneme lies in (22 regions).
char vowelSymbol(const Phoneme& phoneme);

// The Unicode IPA symbol for one of those 22 codes; U+0000 for any other code.
char32_t vowelSymbolUnicode(char code);

// The same as UTF-8 text; "?" for a code outside the 22.
std::string vowelSymbolUtf8(char code);
