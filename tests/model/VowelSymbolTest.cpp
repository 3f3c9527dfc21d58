/*
 * Pins how a vowel's position, height and rounding choose a one-byte code, and how that code
 * becomes a Unicode character and UTF-8 text. The cases are tables, with values on and just beside
 * each boundary. The 22 codes in the Unicode table are the same ones the region table expects, so
 * a new code belongs in both.
 */
#include "model/Phoneme.h"
#include "model/VowelSymbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VowelSymbol, Regions)
{
    struct Case {
        double position, height, rounding;
        unsigned char code;
    };
    // The pairs at the edges fix which side owns a boundary. Front unrounded at height 0.75 is
    // still 0x65 and 0.7501 is 0x69, while 0.25 is still 0x45 and 0.2499 is 0x61.
    const Case cases[] = {
        {0, 1, 0, 0x69},
        {1, 1, 1, 0x75},
        {0.5, 0, 0, 0x8C},
        // Column boundaries: 0.33 and 0.66 are central.
        {0.33, 1, 0, 0xF6},
        {0.66, 1, 0, 0xF6},
        {0.3299, 1, 0, 0x69},
        {0.6601, 1, 0, 0xB5},
        // Rounding 0.5 is rounded in front and central, unrounded at the back.
        {0, 1, 0.5, 0x79},
        {0.5, 1, 0.5, 0xAC},
        {1, 1, 0.5, 0xB5},
        // Four height bands in front and back.
        {0, 0.75, 0, 0x65},
        {0, 0.7501, 0, 0x69},
        {0, 0.5, 0, 0x45},
        {0, 0.5001, 0, 0x65},
        {0, 0.25, 0, 0x45},
        {0, 0.2499, 0, 0x61},
        {0, 0.6, 1, 0x4F},
        {0, 0.4, 1, 0xBF},
        {0, 0.1, 1, 0xAF},
        {1, 0.6, 1, 0x6F},
        {1, 0.4, 1, 0x8D},
        {1, 0.1, 1, 0x81},
        {1, 0.6, 0, 0x46},
        {1, 0.4, 0, 0xC3},
        {1, 0.1, 0, 0x41},
        // Three height bands in the centre: 0.67 and 0.33 are middle.
        {0.5, 0.67, 0, 0xAB},
        {0.5, 0.6701, 0, 0xF6},
        {0.5, 0.33, 0, 0xAB},
        {0.5, 0.3299, 0, 0x8C},
        {0.5, 0.5, 1, 0x50},
        {0.5, 0.1, 1, 0x67},
    };
    for (const Case& c : cases) {
        // The first argument is 'a' in every case, so differing codes can only come from the three
        // numbers.
        const Phoneme p('a', c.position, c.height, c.rounding);
        // Where char is signed, 0x8C would compare as -116 against 140 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(vowelSymbol(p)), c.code)
            << c.position << ", " << c.height << ", " << c.rounding;
    }
}

TEST(VowelSymbol, UnicodeOfEveryCode)
{
    struct Case {
        unsigned char code;
        char32_t symbol;
        const char* utf8;
    };
    const Case cases[] = {
        {0x69, U'i', "i"},      {0x65, U'e', "e"},      {0x45, U'ɛ', "ɛ"},      {0x61, U'a', "a"},
        {0x79, U'y', "y"},      {0x4F, U'ø', "ø"},      {0xBF, U'œ', "œ"},      {0xAF, U'ɶ', "ɶ"},
        {0x75, U'u', "u"},      {0x6F, U'o', "o"},      {0x8D, U'ɔ', "ɔ"},      {0x81, U'ɒ', "ɒ"},
        {0xB5, U'ɯ', "ɯ"},      {0x46, U'ɤ', "ɤ"},      {0xC3, U'ʌ', "ʌ"},      {0x41, U'ɑ', "ɑ"},
        {0xF6, U'ɨ', "ɨ"},      {0xAB, U'ə', "ə"},      {0x8C, U'ɐ', "ɐ"},      {0xAC, U'ʉ', "ʉ"},
        {0x50, U'ɵ', "ɵ"},      {0x67, U'ɞ', "ɞ"},
    };
    for (const Case& c : cases) {
        const char code = static_cast<char>(c.code);
        // The int makes a failure print the code as a hex number, not as a raw character.
        EXPECT_EQ(vowelSymbolUnicode(code), c.symbol) << std::hex << int(c.code);
        EXPECT_EQ(vowelSymbolUtf8(code), std::string(c.utf8)) << std::hex << int(c.code);
    }
}

TEST(VowelSymbol, UnknownCode)
{
    // 0xFF is -1 where char is signed, so the lookup must also cope with negative values.
    for (char code : {'\0', 'x', 'Q', static_cast<char>(0xFF)}) {
        EXPECT_EQ(vowelSymbolUnicode(code), U'\0');
        EXPECT_EQ(vowelSymbolUtf8(code), "?");
    }
}

}  // namespace
