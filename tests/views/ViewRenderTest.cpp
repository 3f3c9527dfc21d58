// The views drawn offscreen: which agents each plot shows, marker colours and
// their clearing, agent letters, and the document window's panes. The
// transcript is in TextViewTest.cpp.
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

// Joins the texts in drawing order, so one string comparison checks which agents are shown, their
// order and how often each appears.
QString letters(const std::vector<TextRecord>& markers)
{
    QString out;
    for (const TextRecord& t : markers)
        out += t.text;
    return out;
}

// A vowel-space view with a chosen instance number.
struct NumberedView {
    CVornixView view;
    // The number is overwritten after construction, so the half shown does not depend on how many
    // views earlier tests have made.
    NumberedView(CVornixDoc* doc, int number) : view(doc) { view.instanceNumber = number; }
};

} // namespace

TEST(VornixViewHalves, OddViewsShowTheFirstHalfAndEvenViewsTheRest)
{
    Simulation sim;
    struct Case {
        int agents;
        int instance;
        const char* shown;
    };
    // The split is at agents / 2, rounded down: with 5 agents an odd view shows 0 and 1, an even
    // one 2 to 4. A single agent therefore appears only in the even view. Numbers 7 and 12 show
    // that only the parity counts.
    const std::vector<Case> cases{
        {0, 0, ""},     {0, 1, ""},       {1, 1, ""},       {1, 0, "a"},
        {5, 1, "ab"},   {5, 0, "cde"},    {5, 7, "ab"},     {5, 12, "cde"},
        {20, 0, "klmnopqrst"}, {20, 1, "abcdefghij"},
    };
    for (const Case& c : cases) {
        CVornixDoc doc{sim};
        // One vowel per agent, so each letter is drawn exactly once.
        fillPopulation(doc, c.agents, {{0.2, 0.8, 0.0}});
        NumberedView v(&doc, c.instance);
        EXPECT_EQ(letters(markersOf(recordDrawing(v.view))), QString::fromLatin1(c.shown))
            << c.agents << " agents, view " << c.instance;
    }
}

TEST(VornixViewHalves, TheCreationCounterNumbersViewsProgramWide)
{
    Simulation sim;
    CVornixDoc doc{sim};
    // The counter keeps running across tests, so the numbers are checked relative to its value
    // here.
    const int before = viewCreationCounter;
    CChildFrame first(&doc);
    CChildFrame second(&doc);
    // Each frame takes two numbers in a row, the top view first. The two views of a window thus
    // always differ in parity and together cover the whole population.
    EXPECT_EQ(first.topVowelView()->instanceNumber, before);
    EXPECT_EQ(first.bottomVowelView()->instanceNumber, before + 1);
    EXPECT_EQ(second.topVowelView()->instanceNumber, before + 2);
    EXPECT_EQ(second.bottomVowelView()->instanceNumber, before + 3);
    EXPECT_EQ(viewCreationCounter, before + 4);
}

TEST(VornixViewHalves, EachPaneSaysWhichHalfAndWhichAgentsItShows)
{
    Simulation sim;
    // The wording changes with the size of the half: a range with its count for several agents, a
    // bare letter for one, and "no agents" for none. With 3 agents the split falls after the
    // first, since 3 / 2 = 1.
    const struct {
        int agents;
        int instance;
        const char* caption;
    } cases[] = {
        {20, 1, "First half: agents a to j (10)"}, {20, 0, "Second half: agents k to t (10)"},
        {3, 1, "First half: agent a"},             {3, 0, "Second half: agents b to c (2)"},
        {1, 1, "First half: no agents"},           {0, 0, "Second half: no agents"},
    };
    for (const auto& c : cases) {
        CVornixDoc doc{sim};
        fillPopulation(doc, c.agents, {{0.5, 0.5, 0.5}});
        NumberedView v(&doc, c.instance);
        EXPECT_EQ(v.view.caption(), QString::fromUtf8(c.caption)) << c.agents << " agents";
    }
}

TEST(VornixViewLabels, CategorySymbolsOrDotsInsteadOfAgentLetters)
{
    Simulation sim;
    CVornixDoc doc{sim};
    // Two vowels per agent, the same two in every agent: two categories.
    fillPopulation(doc, 6, {{0.1, 0.9, 0.0}, {0.9, 0.2, 1.0}});
    NumberedView v(&doc, 1);  // agents a to c
    const VowelSystemMeasurement m = doc.measure();
    // Stops the test before the label setting is touched, so a failure here cannot leave another
    // setting behind for later tests.
    ASSERT_EQ(m.categories.size(), 2u);
    QString expected;
    // Walks agents and then their vowels, the order in which the view draws its markers; the two
    // strings match only if the orders agree.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            // From vowel to category, then to that category's symbol code, then to Unicode. Agents
            // with the same vowel thus show the same symbol.
            const char32_t c = vowelSymbolUnicode(
                m.categories[static_cast<std::size_t>(m.categoryOfVowel[i][j])].symbol);
            expected += QString::fromUcs4(&c, 1);
        }
    // The setting is not part of a view: it is changed here after the view was made and applies
    // from the next drawing on.
    setVowelLabels(VowelLabels::CategorySymbol);
    QString drawn;
    for (const TextRecord& t : markersOf(recordDrawing(v.view)))
        drawn += t.text;
    EXPECT_EQ(drawn, expected);

    // Dots: no letters at all, and ink in two colours.
    setVowelLabels(VowelLabels::CategoryDots);
    QImage image = lometricImage();
    EXPECT_TRUE(markersOf(recordDrawing(v.view, &image)).empty());
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Black, white and grey have no saturation, so axes and background drop out, and so do
            // edge pixels blended with white. Only strongly coloured dots are collected.
            if (c.saturation() > 200 && c.value() > 100)
                colours.insert(c.rgb());
        }
    // A lower bound, because smoothing can add further shades to the two dot colours.
    EXPECT_GE(colours.size(), 2u);
    // Puts the letters back, which the later tests expect, and checks that the same view returns
    // to them.
    setVowelLabels(VowelLabels::AgentLetter);
    QString letters;
    for (const TextRecord& t : markersOf(recordDrawing(v.view)))
        letters += t.text;
    EXPECT_EQ(letters, QStringLiteral("aabbcc"));
}

TEST(VornixViewMarkers, PhonemesSitAtTheirBarkValues)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 2, {{0.1, 0.9, 0.0}, {0.9, 0.2, 1.0}});
    // With two agents the split is at 1, so the even view shows only agent 1, letter "b".
    NumberedView v(&doc, 0);  // shows agent 1
    const auto markers = markersOf(recordDrawing(v.view));
    ASSERT_EQ(markers.size(), 2u);
    for (int j = 0; j < 2; ++j) {
        // Formants and phonemes are parallel: entry j of one belongs to entry j of the other, and
        // markers are drawn in that order.
        const FormantVector& f = doc.population().at(1).formants.at(j);
        int x = 0;
        int y = 0;
        // F2' gives the horizontal place and F1 the vertical one, both in Bark. The expected point
        // comes from the view's own plot frame, so the test checks which values are plotted, not
        // the scale of the axes.
        v.view.plotFrame().markerPoint(barkF2Prime(f), barkF1(f), x, y);
        EXPECT_EQ(markers[j].x, x);
        EXPECT_EQ(markers[j].y, y);
        EXPECT_EQ(markers[j].text, QStringLiteral("b"));
        EXPECT_EQ(markers[j].cellHeight, 30);
    }
}

TEST(VornixViewMarkers, ValuesFromAFileThatCannotBeDrawnAreSkipped)
{
    Simulation sim;
    // A file may hold any double, and opening keeps what it holds; every
    // view must still draw it (under UBSan this is where a NaN met an int).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CVornixDoc written{sim};
    // Three of the four vowels are spoiled below. The last stays as it is and serves as the
    // reference for a marker that must still appear in its right place.
    fillPopulation(written, 2, {{0.1, 0.9, 0.0}, {0.9, 0.2, 1.0}, {0.5, 0.5, 0.5}, {0.3, 0.3, 0.3}});
    written.editAgent(1, [&](Agent& odd) {
        odd.formants.at(0) = FormantVector{nan, nan, nan, nan};
        odd.formants.at(1) = FormantVector{inf, -inf, inf, -inf};
        // Finite values can be as troublesome as infinities: 1e308 is near the largest double and
        // 5e-324 is the smallest above zero.
        odd.formants.at(2) = FormantVector{1e308, -1e308, 1e308, 5e-324};
        odd.phonemes.at(0).position = nan;
        odd.posX = nan;
    });
    // The process id keeps test runs that go on at the same time from using the same file.
    const std::string file = QDir::temp().filePath(QStringLiteral("nolva-view-nonfinite-%1").arg(getpid())).toStdString();
    std::string error;
    ASSERT_TRUE(written.OnSaveDocument(file, error)) << error;
    CVornixDoc doc{sim};
    ASSERT_TRUE(doc.OnOpenDocument(file, error)) << error;
    // The file is removed before the next assertion, which could end the test early and leave it
    // behind.
    std::remove(file.c_str());
    // If the NaN had been lost in saving or opening, the rest of the test would pass without
    // testing anything.
    ASSERT_TRUE(std::isnan(doc.population().at(1).formants.at(0).F1));

    NumberedView v(&doc, 0);  // shows agent 1
    const auto markers = markersOf(recordDrawing(v.view));
    // The plain vowel must be drawn and the NaN one must not. The infinite and the huge one may go
    // either way, which gives one to three markers.
    ASSERT_GE(markers.size(), 1u);
    EXPECT_LE(markers.size(), 3u);  // the NaN vowel has no place
    const FormantVector& plain = doc.population().at(1).formants.at(3);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(v.view.plotFrame().markerPoint(barkF2Prime(plain), barkF1(plain), x, y));
    // Markers come in phoneme order, so the plain vowel, the last of the four, is also the last
    // marker, however many were skipped before it.
    EXPECT_EQ(markers.back().x, x);
    EXPECT_EQ(markers.back().y, y);
    // A marker that is drawn for an extreme value must have been limited to a modest coordinate
    // before it became an int.
    for (const TextRecord& m : markers) {
        EXPECT_LE(std::abs(m.x), 1000000);
        EXPECT_LE(std::abs(m.y), 1000000);
    }

    // And the whole window, all four views, through Qt's own painting.
    CChildFrame frame(&doc);
    frame.resize(900, 700);
    // grab() paints the frame and its child widgets into a pixmap without showing the window, so
    // the space view meets the NaN posX as well.
    EXPECT_FALSE(frame.grab().isNull());
}

TEST(VornixViewColours, FlagsGiveTheColourAndAreClearedByDrawing)
{
    Simulation sim;
    struct Case {
        int newFlag;
        int usedFlag;
        QColor colour;
    };
    // New gives red, used gives green, and both together mix to yellow. Phoneme j of the single
    // agent takes the flags of case j.
    const std::vector<Case> cases{
        {0, 0, QColor(0, 0, 0)},
        {1, 0, QColor(180, 0, 0)},
        {0, 1, QColor(0, 180, 0)},
        {1, 1, QColor(180, 180, 0)},
    };
    CVornixDoc doc{sim};
    fillPopulation(doc, 1, {{0.5, 0.5, 0.5}, {0.1, 0.9, 0.0}, {0.9, 0.9, 1.0}, {0.5, 0.1, 0.0}});
    doc.editAgent(0, [&](Agent& agent) {
        for (int j = 0; j < 4; ++j) {
            agent.phonemes.at(j).newFlag = cases[j].newFlag;
            agent.phonemes.at(j).usedFlag = cases[j].usedFlag;
        }
    });
    const Agent& agent = doc.population().at(0);
    NumberedView v(&doc, 0);
    // Drawing has a side effect: it resets the flags it has shown. The colours must therefore be
    // read from this recording, as a second one would no longer have them.
    const auto first = markersOf(recordDrawing(v.view));
    ASSERT_EQ(first.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(first[j].colour, cases[j].colour) << "phoneme " << j;
        EXPECT_EQ(agent.phonemes.at(j).newFlag, 0);
        EXPECT_EQ(agent.phonemes.at(j).usedFlag, 0);
    }
    // Nothing happened since: everything black. A use in between: green.
    doc.editAgent(0, [](Agent& a) { a.phonemes.at(2).usedFlag = 1; });
    // Only phoneme 2 was flagged again, so it alone is coloured, and only as used: its earlier new
    // flag has not come back.
    const auto second = markersOf(recordDrawing(v.view));
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(second[j].colour, j == 2 ? QColor(0, 180, 0) : QColor(0, 0, 0)) << j;
}

TEST(VornixViewColours, ANewPhonemeShowsRedPixelsOnlyOnce)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 1, {{0.3, 0.6, 0.2}});
    doc.editAgent(0, [](Agent& a) { a.phonemes.at(0).newFlag = 1; });
    NumberedView v(&doc, 0);
    const FormantVector& f = doc.population().at(0).formants.at(0);
    int x = 0;
    int y = 0;
    v.view.plotFrame().markerPoint(barkF2Prime(f), barkF1(f), x, y);
    // The letter hangs right and down from its point: pixels (x+80, 500-y) on.
    auto countRed = [&](const QImage& image) {
        int red = 0;
        // Logical y grows upwards and pixel rows grow downwards, hence 500 - y. The box of 25 by
        // 30 pixels covers the letter's cell.
        for (int py = 500 - y; py < 500 - y + 30; ++py)
            for (int px = x + 80; px < x + 80 + 25; ++px) {
                const QRgb c = image.pixel(px, py);
                // Accepts the red of a new phoneme, (180, 0, 0), and somewhat paler shades. An
                // edge pixel half mixed with white has green and blue near 127 and is not counted.
                if (qRed(c) > 120 && qGreen(c) < 60 && qBlue(c) < 60)
                    ++red;
            }
        return red;
    };
    QImage first = lometricImage();
    recordDrawing(v.view, &first);
    EXPECT_GT(countRed(first), 5);
    // A fresh white image; on the first one the red of the earlier drawing would still be there.
    QImage second = lometricImage();
    recordDrawing(v.view, &second);
    EXPECT_EQ(countRed(second), 0);
}

TEST(SpaceViewLetters, EveryAgentAtItsPlaceWithItsLetter)
{
    Simulation sim;
    CVornixDoc doc{sim};
    // Called for its resetting of the parameters and the random state; the agents are added below
    // because they need places of their own.
    fillPopulation(doc, 0);
    // One place lies outside the range of 0 to 10, and two agents share a place: neither may make
    // an agent disappear.
    const std::vector<std::pair<double, double>> places{{0.0, 0.0}, {10.0, 10.0}, {11.0, 5.0},
                                                        {5.0, 5.0}, {5.0, 5.0}};
    for (auto [px, py] : places) {
        Agent agent(sim);
        agent.posX = px;
        agent.posY = py;
        doc.addAgent(agent);
    }
    CSpaceView view(&doc);
    const auto markers = markersOf(recordDrawing(view));
    ASSERT_EQ(markers.size(), places.size());
    // Each unit is 45 points across from 150 and 40 points up from 50. For (11, 5) this gives 150
    // + 11 * 45 = 645 and 50 + 5 * 40 = 250.
    const std::vector<std::pair<int, int>> points{{150, 50}, {600, 450}, {645, 250},
                                                  {375, 250}, {375, 250}};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].text, QString(QChar(char16_t(97 + i))));
        EXPECT_EQ(markers[i].x, points[i].first) << i;
        EXPECT_EQ(markers[i].y, points[i].second) << i;
        EXPECT_EQ(markers[i].colour, QColor(0, 0, 0));
    }
}

TEST(SpaceViewLetters, LettersContinueInLatin1CodeOrderAndCodeZeroDrawsNothing)
{
    Simulation sim;
    CVornixDoc doc{sim};
    // Enough agents for the letter codes to run past 255 and start again from 0, which happens at
    // agent 159. They have no vowels, and the space view draws them all the same.
    fillPopulation(doc, 200);
    CSpaceView view(&doc);
    const auto markers = markersOf(recordDrawing(view));
    // Agent 159 has code (97 + 159) mod 256 = 0 and draws nothing.
    ASSERT_EQ(markers.size(), 199u);
    EXPECT_EQ(markers[25].text, QStringLiteral("z"));
    EXPECT_EQ(markers[26].text, QStringLiteral("{"));
    EXPECT_EQ(markers[100].text, QString(QChar(char16_t(197))));  // Å
    EXPECT_EQ(markers[158].text, QString(QChar(char16_t(255))));  // ÿ
    // After the agent without a letter, markers lag one behind agents: marker 159 is agent 160,
    // with code (97 + 160) mod 256 = 1.
    EXPECT_EQ(markers[159].text, QString(QChar(char16_t(1))));   // agent 160
}

TEST(SpaceViewLetters, AnEmptyPopulationDrawsOnlyTheAxes)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 0);
    CSpaceView view(&doc);
    const auto texts = recordDrawing(view);
    // The axis texts are drawn with an opaque background, so markersOf leaves them out although
    // they are in the recording.
    EXPECT_TRUE(markersOf(texts).empty());
    // 5 + 5 labelled ticks (the zeros have none) and the two titles.
    EXPECT_EQ(texts.size(), 12u);
}

TEST(ChildFrameLayout, FourViewsInTheirPanesAtTheirSizes)
{
    Simulation sim;
    // Only windows make vowel-space views in the program; the tests above
    // made single ones, so start this window at an even number as the
    // program's windows always do.
    viewCreationCounter += viewCreationCounter % 2;
    CVornixDoc doc{sim};
    fillPopulation(doc, 4);
    CChildFrame frame(&doc);
    EXPECT_EQ(frame.size(), QSize(600, 490));
    // The arguments of pane are row and column: the space view is above the transcript on the
    // left, and the two vowel views are on the right.
    EXPECT_EQ(frame.pane(0, 0), frame.spaceView());
    EXPECT_EQ(frame.pane(0, 1), frame.topVowelView());
    EXPECT_EQ(frame.pane(1, 1), frame.bottomVowelView());
    EXPECT_EQ(frame.pane(1, 0), frame.textView());
    // An even number on top means that the upper plot shows the second half of the population and
    // the lower plot the first.
    EXPECT_EQ(frame.topVowelView()->instanceNumber % 2, 0);
    EXPECT_EQ(frame.bottomVowelView()->instanceNumber % 2, 1);
    EXPECT_EQ(frame.activeView(), frame.spaceView());
    EXPECT_EQ(frame.activeVowelView(), nullptr);
    frame.show();
    for (QWidget* view : {frame.pane(0, 0), frame.pane(0, 1), frame.pane(1, 0), frame.pane(1, 1)}) {
        // The panes share the window equally, 600 / 2 wide and 490 / 2 high. The tolerances accept
        // 294 to 306 and 220 to 270.
        EXPECT_NEAR(view->width(), 300, 6);
        EXPECT_NEAR(view->height(), 245, 25);
    }
}

TEST(ChildFrameLayout, ViewsRepaintWhenTheDocumentAsksAndStopListeningWhenClosed)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 2, {{0.4, 0.4, 0.4}});
    // The flag serves as a probe: drawing a vowel clears it, so a cleared flag proves that a view
    // was painted. The frame's two vowel views cover both halves, so one of them shows agent 0.
    const auto markNew = [&doc] { doc.editAgent(0, [](Agent& a) { a.phonemes.at(0).newFlag = 1; }); };
    markNew();
    {
        CChildFrame frame(&doc);
        frame.show();
        // Paint events wait in the queue, so they have to be delivered before the flag is read.
        QApplication::processEvents();
        EXPECT_EQ(doc.population().at(0).phonemes.at(0).newFlag, 0);  // drawn once
        markNew();
        doc.UpdateAllViews();
        QApplication::processEvents();
        EXPECT_EQ(doc.population().at(0).phonemes.at(0).newFlag, 0);
    }
    // The document outlives the frame. A view still registered with it would now be called after
    // its destruction.
    doc.UpdateAllViews();  // no frame left to call
}

TEST(ChildFrameLayout, OnlyAVowelSpaceViewMakesThePrintableActiveView)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 2);
    CChildFrame frame(&doc);
    std::vector<QWidget*> changes;
    // Connected before the window is shown, so a change of the active view caused by showing it
    // would be recorded too and would break the final comparison.
    QObject::connect(&frame, &CChildFrame::activeViewChanged,
                     [&](QWidget* view) { changes.push_back(view); });
    frame.show();
    QTest::mouseClick(frame.textView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(frame.activeView(), frame.textView());
    // The active view and the active vowel view are separate answers: the transcript is active
    // here, yet there is no plot to print.
    EXPECT_EQ(frame.activeVowelView(), nullptr);
    QTest::mouseClick(frame.topVowelView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(frame.activeVowelView(), frame.topVowelView());
    QTest::mouseClick(frame.spaceView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(frame.activeVowelView(), nullptr);
    // Exactly one signal per click, in click order, and none for the space view that was active
    // from the start.
    EXPECT_EQ(changes, (std::vector<QWidget*>{frame.textView(), frame.topVowelView(),
                                              frame.spaceView()}));
}

