/*
 * Sorts a vowel's articulation into one of 22 regions, each with a one-byte code, and turns such
 * codes back into IPA text. Going forward, position picks the column, rounding the table and
 * height the index into it. Going back, the same code tables are searched and the symbol at the
 * matching index is returned, so code and symbol tables must stay aligned entry by entry.
 */
#include "model/VowelSymbol.h"

#include "model/Phoneme.h"

namespace {

// Codes of the phonetic font, by column and rounding, highest band first.
constexpr unsigned char frontUnrounded[4] = {0x69, 0x65, 0x45, 0x61};
constexpr unsigned char frontRounded[4] = {0x79, 0x4F, 0xBF, 0xAF};
constexpr unsigned char backRounded[4] = {0x75, 0x6F, 0x8D, 0x81};
constexpr unsigned char backUnrounded[4] = {0xB5, 0x46, 0xC3, 0x41};
constexpr unsigned char centralUnrounded[3] = {0xF6, 0xAB, 0x8C};
constexpr unsigned char centralRounded[3] = {0xAC, 0x50, 0x67};

// The same regions in Unicode IPA, in the same order.
constexpr char32_t frontUnroundedIpa[4] = {U'i', U'e', U'\u025B', U'a'};
constexpr char32_t frontRoundedIpa[4] = {U'y', U'\u00F8', U'\u0153', U'\u0276'};
constexpr char32_t backRoundedIpa[4] = {U'u', U'o', U'\u0254', U'\u0252'};
constexpr char32_t backUnroundedIpa[4] = {U'\u026F', U'\u0264', U'\u028C', U'\u0251'};
constexpr char32_t centralUnroundedIpa[3] = {U'\u0268', U'\u0259', U'\u0250'};
constexpr char32_t centralRoundedIpa[3] = {U'\u0289', U'\u0275', U'\u025E'};

// The pointers carry no array length, so bands must not exceed the size of either array, or the
// search in vowelSymbolUnicode reads past the end.
struct Region {
    const unsigned char* codes;
    const char32_t* symbols;
    int bands;
};

constexpr Region regions[6] = {
    {frontUnrounded, frontUnroundedIpa, 4}, {frontRounded, frontRoundedIpa, 4},
    {backRounded, backRoundedIpa, 4},       {backUnrounded, backUnroundedIpa, 4},
    {centralUnrounded, centralUnroundedIpa, 3}, {centralRounded, centralRoundedIpa, 3},
};

// Index 0 is the highest band. Height 0.75 gives 1, while 0.5 and 0.25 both give 2.
int fourBand(double height)
{
    if (height > 0.75)
        return 0;
    if (height > 0.5)
        return 1;
    if (height >= 0.25)
        return 2;
    return 3;
}

// Both borders belong to the middle band: 0.67 and 0.33 give 1.
int threeBand(double height)
{
    if (height > 0.67)
        return 0;
    if (height >= 0.33)
        return 1;
    return 2;
}

}  // namespace

char vowelSymbol(const Phoneme& phoneme)
{
    const double height = phoneme.height;
    const double rounding = phoneme.rounding;
    unsigned char code;
    // Positions of exactly 0.33 and 0.66 are central.
    if (phoneme.position < 0.33) {
        code = rounding < 0.5 ? frontUnrounded[fourBand(height)] : frontRounded[fourBand(height)];
    } else if (phoneme.position > 0.66) {
        // At rounding exactly 0.5 a back vowel counts as unrounded, whereas front and central ones
        // count as rounded.
        code = rounding > 0.5 ? backRounded[fourBand(height)] : backUnrounded[fourBand(height)];
    } else {
        code = rounding < 0.5 ? centralUnrounded[threeBand(height)] : centralRounded[threeBand(height)];
    }
    return static_cast<char>(code);
}

char32_t vowelSymbolUnicode(char code)
{
    // Where char is signed, a code such as 0xF6 arrives negative and would not equal the table's
    // unsigned value without this cast.
    const unsigned char c = static_cast<unsigned char>(code);
    for (const Region& region : regions)
        for (int band = 0; band < region.bands; ++band)
            if (region.codes[band] == c)
                return region.symbols[band];
    return U'\0';
}

std::string vowelSymbolUtf8(char code)
{
    const char32_t u = vowelSymbolUnicode(code);
    // parseConfiguration rejects this mark, because no prototype's symbol is "?".
    if (u == U'\0')
        return "?";
    std::string text;
    if (u < 0x80) {
        text += static_cast<char>(u);
    } else if (u < 0x800) {
        // The upper bits follow the 0xC0 lead and the low six follow 0x80: U+025B becomes 0xC9
        // 0x9B.
        text += static_cast<char>(0xC0 | (u >> 6));
        text += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (u >> 12));
        text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (u & 0x3F));
    }
    return text;
}
