// The transcript drawn offscreen: its rows in their order, scaled to its
// pane, the game's counts and notes, and its symbols drawn as glyphs.
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unistd.h>

#include "model/Synthesiser.h"
#include "model/Simulation.h"
#include "model/VowelSymbol.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/SpaceView.h"
#include "views/TextView.h"
#include "ViewTestSupport.h"

namespace {

// A finished game between agents 0 and 1 of a two-agent population.
void playedGame(CVornixDoc& doc)
{
    // Each agent gets one vowel, while the counts below are set to 3 and 12. The agent lines print
    // the document's numbers, so a test can tell them from what the agents really hold.
    fillPopulation(doc, 2, {{0.1, 0.9, 0.0}});
    doc.speakerIndex = 0;
    doc.hearerIndex = 1;
    doc.speakerPhonemeCount = 3;
    doc.hearerPhonemeCount = 12;
    doc.speakerSymbol = vowelSymbol(Phoneme('a', 0.1, 0.9, 0.0));
    doc.hearerSymbol = vowelSymbol(Phoneme('a', 0.9, 0.9, 1.0));
    doc.lastResult = 1;
    doc.averageSuccess = 1.0;
    // No change in the count, so by default the transcript draws no "(+n)" text. Tests that want
    // one set this after calling playedGame.
    doc.agentCountChange = 0;
}

struct Row {
    int x;
    int y;
    QString text;
};

// Keeps only place and text of each record, in drawing order, so a comparison ignores font size,
// colour and background.
std::vector<Row> rows(const std::vector<TextRecord>& texts)
{
    std::vector<Row> out;
    for (const TextRecord& t : texts)
        out.push_back({t.x, t.y, t.text});
    return out;
}

// Needed by EXPECT_EQ on vectors of Row. It stands in the same namespace as Row so that
// argument-dependent lookup finds it from inside the test library.
bool operator==(const Row& a, const Row& b)
{
    return a.x == b.x && a.y == b.y && a.text == b.text;
}

// GoogleTest finds this by its name and argument types, and prints a failing row as (x, y, "text")
// instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", \"" << r.text.toStdString() << "\")";
}

// Turns a one-byte symbol code into the Unicode text that the view is expected to draw. It goes
// through UCS-4, so a code point of any size gives a valid string.
QString symbol(char code)
{
    const char32_t c = vowelSymbolUnicode(code);
    return QString::fromUcs4(&c, 1);
}

} // namespace

TEST(TextViewTranscript, EmptyBeforeTheFirstGame)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 2);
    // An index of -1 stands for no game played. Two agents exist, yet not even their number may be
    // drawn.
    doc.speakerIndex = -1;
    CTextView view(&doc);
    EXPECT_TRUE(recordDrawing(view).empty());
}

// The advance of a recorded text in the font it was drawn in.
double advanceOf(const TextRecord& t)
{
    // Font metrics depend on the device's resolution. At 0.1 mm per pixel the width comes out in
    // the same unit as the recorded x, so the two can be added.
    const QImage device = lometricImage();
    // The cell height tells the two fonts apart: symbols are drawn at 70, the words at 50. A
    // change of either height in the view has to be followed here.
    const QStringList faces = t.cellHeight == 70 ? CTextView::phoneticFaces() : CTextView::textFaces();
    return QFontMetricsF(PaintSurface::makeFont(faces, t.cellHeight), &device).horizontalAdvance(t.text);
}

TEST(TextViewTranscript, RowsInTheirOrderEachTextAfterTheOneBeforeIt)
{
    Simulation sim;
    CVornixDoc doc{sim};
    playedGame(doc);
    // Only the note follows this field: the population still has two agents, so the row must read
    // "2" and then "(+1)".
    doc.agentCountChange = 1;
    doc.editAgent(0, [](Agent& a) { a.phonemeAdded = 1; });
    CTextView view(&doc);
    const auto texts = recordDrawing(view);
    std::vector<std::pair<int, QString>> lines;
    for (const TextRecord& t : texts)
        lines.emplace_back(t.y, t.text);
    // The list is in drawing order, not reading order: both symbols come last, at places 8 and 9,
    // after the note at 5. Larger y is higher on the page, so each symbol starts 12 units above
    // its agent line (312 against 300, 252 against 240).
    const std::vector<std::pair<int, QString>> expected{
        {370, "Number of agents:"},
        {370, "2"},
        {370, "(+1)"},
        {300, "Agent-a (3 phoneme(s)) said:"},
        {240, "Agent-b (12 phoneme(s)) said:"},
        {300, "(after adding a phoneme.)"},
        {180, "Recognised."},
        {130, "Average success: 1.00"},
        {312, symbol(doc.speakerSymbol)},
        {252, symbol(doc.hearerSymbol)},
    };
    // This has to stop the test on a mismatch, because the checks below use fixed indices up to 9.
    ASSERT_EQ(lines, expected);
    // Nothing runs into the text before it: on each line, and the symbol
    // column after both agent lines; no text starts before its classic place.
    const auto gapBetween = [&](std::size_t a, std::size_t b) {
        // Start of the later text minus the end of the earlier one, in 0.1 mm. A negative result
        // means that they overlap; the checks ask for more than 0.5 mm.
        return texts[b].x - (texts[a].x + advanceOf(texts[a]));
    };
    EXPECT_GT(gapBetween(0, 1), 5.0);  // "Number of agents:" and its number
    EXPECT_GT(gapBetween(1, 2), 5.0);
    EXPECT_GT(gapBetween(3, 8), 5.0);  // the agent lines and their symbols
    EXPECT_GT(gapBetween(4, 9), 5.0);
    EXPECT_GT(gapBetween(8, 5), 5.0);  // the symbol and the note
    // Both symbols share one column, so it has to clear the longer of the two agent lines, here
    // the one with 12 phonemes.
    EXPECT_EQ(texts[8].x, texts[9].x);
    // Lower bounds instead of exact places: a text moves right when a wide font makes the one
    // before it longer, but it may not move left of these positions.
    EXPECT_GE(texts[1].x, 400);
    EXPECT_GE(texts[2].x, 470);
    EXPECT_GE(texts[8].x, 615);
    EXPECT_GE(texts[5].x, 650);
    for (int i : {0, 3, 4, 6, 7})
        EXPECT_EQ(texts[i].x, 50) << texts[i].text.toStdString();
}

TEST(TextViewTranscript, ScalesToItsPaneWithoutCuttingALineOrGrowingHuge)
{
    Simulation sim;
    CVornixDoc doc{sim};
    playedGame(doc);
    CTextView view(&doc);
    // A small pane, a wide and low one where the height is the limit, and a large one where the
    // cap on growth counts. At 96 dpi that cap is 2 * 400 * 96 / 254 = 302, plus 4, so ink must
    // stay above row 306 of 1000.
    for (const QSize pane : {QSize(300, 220), QSize(800, 120), QSize(1600, 1000)}) {
        QImage image(pane, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        {
            PaintSurface surface(painter);
            view.OnDraw(surface, QSizeF(pane));
        }
        painter.end();
        // Ink reaches neither the right nor the bottom edge: nothing cut off.
        int right = 0;
        int bottom = 0;
        // Finds the rightmost and lowest dark pixel. The threshold of 128 leaves out the faint
        // edges of smoothed letters.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 128) {
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_LT(right, pane.width() - 2) << pane.width() << "x" << pane.height();
        EXPECT_LT(bottom, pane.height() - 2) << pane.width() << "x" << pane.height();
        // An empty image would leave both extremes at 0 and pass the upper bounds, so this makes
        // sure something was drawn.
        EXPECT_GT(right, 0);
        // At most twice the true size: 5 mm text at 96 dpi is 19 pixels.
        EXPECT_LT(bottom, 2 * 400 * image.logicalDpiY() / 254 + 4);
    }
}

TEST(TextViewTranscript, CountChangeResultAndAverage)
{
    Simulation sim;
    struct Case {
        int change;
        int result;
        double average;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    // The middle case checks rounding to two places, 0.126 to 0.13. The last shows that a result
    // of 2 reads as rejected just as 0 does, and that a negative change carries its own sign.
    const std::vector<Case> cases{
        {0, 1, 1.0, {"Recognised.", "Average success: 1.00"}, {"(+0)", "Rejected."}},
        {1, 0, 0.126, {"(+1)", "Rejected.", "Average success: 0.13"}, {"Recognised."}},
        {-2, 2, 0.5, {"(-2)", "Rejected.", "Average success: 0.50"}, {}},
    };
    for (const Case& c : cases) {
        CVornixDoc doc{sim};
        playedGame(doc);
        doc.agentCountChange = c.change;
        doc.lastResult = c.result;
        doc.averageSuccess = c.average;
        CTextView view(&doc);
        const auto texts = recordDrawing(view);
        // Compares whole texts, so each expected string has to be drawn as a record of its own.
        auto has = [&](const QString& s) {
            for (const TextRecord& t : texts)
                if (t.text == s)
                    return true;
            return false;
        };
        for (const QString& s : c.present)
            EXPECT_TRUE(has(s)) << s.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(has(s)) << s.toStdString();
        // playedGame leaves phonemeAdded clear, so the only text here that starts with a bracket
        // is the count change. It belongs on the top row, at 470 or further right.
        if (c.change != 0) {
            for (const TextRecord& t : texts) {
                if (t.text.startsWith('(')) {
                    EXPECT_EQ(t.y, 370);
                    EXPECT_GE(t.x, 470);
                }
            }
        }
    }
}

TEST(TextViewTranscript, AddedPhonemeNotesAreShownOnce)
{
    Simulation sim;
    struct Case {
        bool speakerAdded;
        bool hearerAdded;
        int hearerPhonemes;
        std::vector<Row> notes;
    };
    // The hearer's wording depends on how many phonemes it holds: with one it reads "after
    // adding", with two or three "and added". The document's own hearer count stays 12 throughout,
    // so the choice must come from the agent.
    const std::vector<Case> cases{
        {false, false, 1, {}},
        {true, false, 1, {{650, 300, "(after adding a phoneme.)"}}},
        {false, true, 1, {{650, 240, "(after adding a phoneme.)"}}},
        {false, true, 2, {{650, 240, "(and added a phoneme.)"}}},
        {true, true, 3,
         {{650, 300, "(after adding a phoneme.)"}, {650, 240, "(and added a phoneme.)"}}},
    };
    for (const Case& c : cases) {
        CVornixDoc doc{sim};
        playedGame(doc);
        doc.editAgent(1, [&](Agent& hearer) {
            // The hearer starts with the one vowel from playedGame: a target of 1 adds nothing, a
            // target of 3 adds two, at positions 0.1 and 0.2.
            while (hearer.phonemeCount() < c.hearerPhonemes)
                hearer.addPhoneme('a', 0.1 * hearer.phonemeCount(), 0.5, 0.5);
            hearer.phonemeAdded = c.hearerAdded;
        });
        doc.editAgent(0, [&](Agent& speaker) { speaker.phonemeAdded = c.speakerAdded; });
        CTextView view(&doc);
        // Each call draws the view anew, and drawing clears the flags, so the first call sees the
        // notes and the second is the repaint. The real x depends on font widths, so 650 is put in
        // its place and only row and text are compared.
        auto notes = [&] {
            std::vector<Row> out;
            for (const Row& r : rows(recordDrawing(view)))
                if (r.text.startsWith(QStringLiteral("(a")))
                    out.push_back(Row{650, r.y, r.text});
            return out;
        };
        EXPECT_EQ(notes(), c.notes);
        EXPECT_TRUE(notes().empty()) << "a repaint shows the note again";
        EXPECT_EQ(doc.population().at(0).phonemeAdded, 0);
        EXPECT_EQ(doc.population().at(1).phonemeAdded, 0);
    }
}

TEST(TextViewTranscript, IndicesOutsideThePopulationAreNeverLookedUp)
{
    Simulation sim;
    // The speaker and hearer died in the same command: the Array would end
    // the process on a bad index.
    CVornixDoc doc{sim};
    playedGame(doc);
    // The higher index goes first; once agent 0 was removed, only one agent would be left and
    // index 1 would be out of range.
    doc.removeAgent(1);
    doc.removeAgent(0);
    doc.agentCountChange = -2;
    CTextView view(&doc);
    const auto texts = rows(recordDrawing(view));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[1].text, QStringLiteral("0"));
    EXPECT_EQ(texts[1].y, 370);
    // Both phoneme notes begin with "(a", and finding one would mean that an agent had been
    // consulted. The count note "(-2)" does not match and may appear.
    for (const Row& r : texts)
        EXPECT_FALSE(r.text.startsWith(QStringLiteral("(a"))) << r.text.toStdString();
}

TEST(TextViewFonts, TheSymbolsComeFromAFontWithIpaGlyphs)
{
    Simulation sim;
    CVornixDoc doc{sim};
    playedGame(doc);
    CTextView view(&doc);
    const auto texts = recordDrawing(view);
    // Without a count change or notes there are two texts on the first row, two agent lines, the
    // result, the average and two symbols. The symbols therefore sit at 6 and 7 here, not at 8 and
    // 9.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0].cellHeight, 50);
    EXPECT_EQ(texts[6].cellHeight, 70);

    const QFont phonetic = PaintSurface::makeFont(CTextView::phoneticFaces(), 70);
    // QFontInfo reports the font that was really matched, while QFont would only repeat the
    // request. A silent substitute therefore fails the test.
    const QString family = QFontInfo(phonetic).family();
    EXPECT_TRUE(family == "SilSophia IPA93" || family == "Doulos SIL" || family == "Charis SIL")
        << family.toStdString();
    const QFontMetrics metrics(phonetic);
    for (const QString& ipa : {texts[6].text, texts[7].text})
        EXPECT_TRUE(metrics.inFontUcs4(ipa.toUcs4().at(0))) << ipa.toStdString();
    const QFont text = PaintSurface::makeFont(CTextView::textFaces(), 50);
    EXPECT_EQ(QFontInfo(text).family(), QStringLiteral("Liberation Sans"));
}

TEST(TextViewFonts, SymbolsAreDrawnAsGlyphs)
{
    Simulation sim;
    CVornixDoc doc{sim};
    playedGame(doc);
    CTextView view(&doc);
    QImage image(900, 420, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    recordDrawing(view, &image);
    // Origin (0, 400): the speaker's symbol cell starts at pixel (615, 88).
    int inked = 0;
    // The recorded y of 312 lies 400 - 312 = 88 pixels below the top. The scan covers the full
    // cell height of 70 and the 35 columns before x = 650, where a note could begin.
    for (int py = 88; py < 88 + 70; ++py)
        for (int px = 615; px < 650; ++px)
            if (qGray(image.pixel(px, py)) < 128)
                ++inked;
    EXPECT_GT(inked, 20);
}
