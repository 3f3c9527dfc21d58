// The pictures' one typeface has a glyph for every symbol the program
// writes: the 22 regions' symbols and every character of the world's
// inventories, diacritics included.

#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/TypologyTable.h"
#include "model/VowelSymbol.h"
#include "views/PictureFont.h"

namespace {

TEST(PictureFont, HasAGlyphForEverySymbolTheProgramWrites)
{
    QFont font(QString::fromLatin1(pictureFamily));
    font.setPixelSize(20);
    // Qt quietly substitutes another family for one that is missing, and the checks below would
    // then pass or fail on the wrong typeface.
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(pictureFamily)) << "the font is not installed";
    // A raw font answers for this one typeface, without the fallback fonts that ordinary text
    // drawing would borrow a glyph from.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());

    std::set<char32_t> written;
    for (int code = 0; code < 256; ++code)
        if (const char32_t symbol = vowelSymbolUnicode(static_cast<char>(code)); symbol != 0)
            written.insert(symbol);
    EXPECT_EQ(written.size(), 22u);
    std::string error;
    const auto world = loadWorldInventories(error);
    ASSERT_TRUE(world) << error;
    // Going by UTF-32 code points makes a diacritic an entry of its own, apart from its base
    // letter.
    for (const WorldLanguage& language : world->languages())
        for (const char32_t c : QString::fromStdString(language.ipa).toStdU32String())
            if (c != U' ')
                written.insert(c);
    // The set already holds the 22 region symbols, so only a new character from the inventories
    // can raise its size.
    EXPECT_GT(written.size(), 22u) << "the world's symbols were not read";
    for (const char32_t c : written)
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(c)))
            << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
}

}  // namespace
