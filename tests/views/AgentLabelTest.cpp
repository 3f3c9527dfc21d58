/*
 * Pins the text drawn for an agent's one-byte letter: the Windows-1252 character where the set has
 * a visible one, a substitute for codes without, and no text for code 0. The last test feeds
 * agentLetter into agentLabelText, so it covers the path from an agent's number to its label.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSet>

#include "model/Agent.h"
#include "model/Simulation.h"
#include "views/AgentLabel.h"
#include "views/PaintSurface.h"

TEST(AgentLabel, BytesAboveAsciiAreDrawnInTheWindows1252Set)
{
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
    EXPECT_TRUE(agentLabelText(0).isEmpty());
}

TEST(AgentLabel, CodesWithoutACharacterGetVisibleDistinctStandIns)
{
    const QFont font = PaintSurface::makeFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, 30);
    const QFontMetricsF metrics(font);
    QSet<QString> seen;
    // 127 is the delete control, 129, 141, 143, 144 and 157 have no character in Windows-1252, 160
    // is the no-break space and 173 the soft hyphen.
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
    // Letters run up from a, code 97: 97 + 158 = 255 is the last byte value, and agent 159 wraps
    // to 0, the code with an empty label.
    EXPECT_EQ(agentLetter(0), 'a');
    // Plain char may be signed, and code 255 would then read as -1.
    EXPECT_EQ(static_cast<unsigned char>(agentLetter(158)), 255);
    EXPECT_EQ(agentLetter(159), 0);
}
