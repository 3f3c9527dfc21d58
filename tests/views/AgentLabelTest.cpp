/*
 * Checks how an agent's one-byte letter becomes drawable text, and how the views name agents by
 * letter or by number. The first three tests call agentLabelText and agentLetter directly. The
 * last fills a document with up to 200 agents, records the texts its views draw and searches
 * those. The naming mode lives outside the views: one set of views is drawn under both modes, so
 * the test puts letters back when it is done.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSet>

#include <algorithm>

#include "model/Agent.h"
#include "model/Simulation.h"
#include "views/AgentLabel.h"
#include "views/Nolvaview.h"
#include "views/PaintSurface.h"
#include "views/SpaceView.h"
#include "views/TextView.h"
#include "ViewTestSupport.h"

TEST(AgentLabel, BytesAboveAsciiAreDrawnInTheWindows1252Set)
{
    // From 128 to 159 the character differs from the byte, as 128 gives U+20AC; from 161 up they
    // are equal, as 197 gives U+00C5.
    const struct {
        int code;
        char16_t shown;
    } cases[] = {
        {97, u'a'},       {126, u'~'},       {128, u'\u20AC'},  {130, u'\u201A'},
        {133, u'\u2026'}, {138, u'\u0160'},  {140, u'\u0152'},  {142, u'\u017D'},
        {150, u'\u2013'}, {151, u'\u2014'},  {153, u'\u2122'},  {159, u'\u0178'},
        {161, u'\u00A1'}, {197, u'\u00C5'},  {255, u'\u00FF'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agentLabelText(static_cast<char>(c.code)), QString(QChar(c.shown))) << c.code;
    // Byte 0 means no label at all, which is what agent 159 gets below.
    EXPECT_TRUE(agentLabelText(0).isEmpty());
}

TEST(AgentLabel, CodesWithoutACharacterGetVisibleDistinctStandIns)
{
    const QFont font = PaintSurface::makeFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, 30);
    const QFontMetricsF metrics(font);
    QSet<QString> seen;
    // 127 is a control code, 129, 141, 143, 144 and 157 are unassigned in Windows-1252, and 160
    // and 173 are the no-break space and the soft hyphen.
    for (int code : {127, 129, 141, 143, 144, 157, 160, 173}) {
        const QString text = agentLabelText(static_cast<char>(code));
        ASSERT_EQ(text.size(), 1) << code;
        EXPECT_TRUE(text.at(0).isPrint()) << code;
        EXPECT_TRUE(metrics.inFont(text.at(0))) << code;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 8);
}

TEST(AgentLabel, AgentsAThroughTheLastBeforeTheWrapAllLookDifferent)
{
    // Agent 0 is a; agent 158 is code 255; every one of them has its own
    // printable label.
    QSet<QString> seen;
    for (int i = 0; i < 159; ++i) {
        const QString text = agentLabelText(agentLetter(i));
        ASSERT_EQ(text.size(), 1) << i;
        EXPECT_TRUE(text.at(0).isPrint() && !text.at(0).isSpace()) << i;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 159);
    EXPECT_EQ(agentLetter(0), 'a');
    EXPECT_EQ(static_cast<unsigned char>(agentLetter(158)), 255);
    // Letters count up from 'a', which is 97: agent 158 gets 97 + 158 = 255, and agent 159 would
    // get 256, which wraps to 0 in a byte.
    EXPECT_EQ(agentLetter(159), 0);
}

namespace {

// Duplicates are kept, so the length of the list is the number of markers drawn.
QStringList markerTexts(const std::vector<TextRecord>& texts)
{
    QStringList shown;
    for (const TextRecord& t : markersOf(texts))
        shown << t.text;
    return shown;
}

bool anyTextContains(const std::vector<TextRecord>& texts, const QString& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const TextRecord& t) { return t.text.contains(part); });
}

} // namespace

TEST(AgentNames, ByNumberEveryPlaceThatNamesAnAgentSaysItsNumber)
{
    Simulation sim;
    CVornixDoc doc{sim};
    fillPopulation(doc, 200, {{0.2, 0.7, 0.1}});
    // Agent 130 has code 97 + 130 = 227, so letter mode is tried with a label above ASCII.
    doc.speakerIndex = 130;
    doc.hearerIndex = 7;
    CSpaceView space(&doc);
    CVornixView vowels(&doc);
    CTextView transcript(&doc);
    const PhonemePick agent130{130, 0};
    const struct {
        AgentNames names;
        QString agent130;
        QString tip;
    } cases[] = {
        {AgentNames::Letter, agentLabelText(agentLetter(130)),
         QStringLiteral("Agent %1 (130), vowel 0").arg(agentLabelText(agentLetter(130)))},
        {AgentNames::Number, QStringLiteral("130"), QStringLiteral("Agent 130, vowel 0")},
    };
    for (const auto& c : cases) {
        setAgentNames(c.names);
        EXPECT_EQ(agentName(130), c.agent130);
        const QStringList plotted = markerTexts(recordDrawing(vowels));
        EXPECT_TRUE(plotted.contains(c.agent130)) << plotted.size();
        EXPECT_TRUE(vowels.caption().contains(c.agent130) || vowels.caption().contains(agentName(0)))
            << vowels.caption().toStdString();
        EXPECT_TRUE(vowels.vowelToolTip(agent130).startsWith(c.tip)) << vowels.vowelToolTip(agent130).toStdString();
        // The space after the name makes the match end there, so a longer number that merely
        // starts with 130 does not count.
        EXPECT_TRUE(anyTextContains(recordDrawing(transcript), QStringLiteral("Agent-%1 ").arg(c.agent130)));
    }
    // 200 numbers would cover the agent space: dots, the names on hover.
    setAgentNames(AgentNames::Number);
    EXPECT_TRUE(markerTexts(recordDrawing(space)).isEmpty());
    setAgentNames(AgentNames::Letter);
    // By letter, every agent but the 160th, whose byte is 0 and draws
    // nothing; by number none is left out.
    EXPECT_EQ(markerTexts(recordDrawing(space)).size(), 199);

    // A small population keeps its numbers in the agent space.
    fillPopulation(doc, 12);
    setAgentNames(AgentNames::Number);
    const QStringList few = markerTexts(recordDrawing(space));
    EXPECT_EQ(few.size(), 12);
    // Agents count from 0, so 11 is the last of the twelve.
    EXPECT_TRUE(few.contains(QStringLiteral("11")));
    setAgentNames(AgentNames::Letter);
}
