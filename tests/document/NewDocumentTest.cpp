/*
 * Checks what a new document leaves behind: where its agents stand, how many random numbers that
 * took, which settings return to their defaults and who is told. The position tests set the
 * generator back to the starting state, skip the draws spent on default agents and repeat the
 * scattering by hand, so both the values and the order of the draws are fixed. The listener tests
 * count calls while listeners are added and removed, even in the middle of a notification.
 */
#include "DocumentTestSupport.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Nolvadoc.h"

namespace {

using NewDocument = DocumentTest;

TEST_F(NewDocument, ScattersTwentyAgentsWithExactlyTheirDraws)
{
    CVornixDoc doc{sim};
    // Read after the constructor, so the difference covers OnNewDocument alone: 40 + 240 = 280
    // draws.
    const auto before = sim.random.drawCount();
    ASSERT_TRUE(doc.OnNewDocument());
    // 20 default agents (two position draws each), then 2 x 6 draws per agent.
    EXPECT_EQ(sim.random.drawCount() - before, 20u * 2u + 20u * 12u);

    // The replay matches only if the generator stood at state 1 when OnNewDocument began.
    sim.random.setState(1);
    // Passes over the two position draws of each of the 20 default agents, which all come before
    // the first scattering draw.
    for (int i = 0; i < 40; ++i)
        sim.random.uniformDraw();
    ASSERT_EQ(doc.population().getCount(), 20);
    for (int i = 0; i < 20; ++i) {
        const double mean = i < 10 ? 3.0 : 7.0;
        // x must be drawn before y: each takes the next six draws, so swapping the two lines would
        // swap their numbers.
        const double x = clampToSpace(sim.random.gaussianDeviate(mean, 2.0));
        const double y = clampToSpace(sim.random.gaussianDeviate(mean, 2.0));
        const Agent& agent = doc.population().at(i);
        EXPECT_EQ(agent.posX, x) << "agent " << i;
        EXPECT_EQ(agent.posY, y) << "agent " << i;
        EXPECT_NEAR(agent.posX, mean, 4.0);
        EXPECT_EQ(agent.phonemeCount(), 0);
        EXPECT_EQ(agent.age, 0);
        EXPECT_EQ(agent.stepSize, sim.params.stepSizeYoung);
    }
}

// Any number of founders stand in the same two groups, drawn in the same
// order: the first half around (3, 3), the rest (with the one more of an odd
// number) around (7, 7).
TEST_F(NewDocument, ScattersAnyNumberOfFoundersInTwoGroups)
{
    // The first group is half the founders, rounded down: 7 gives 3, 21 gives 10, and a single
    // founder stands around (7, 7).
    const struct {
        int founders, aroundThree;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {7, 3}, {20, 10}, {21, 10}, {100, 50}};
    for (const auto& c : cases) {
        sim.random.setState(5);
        CVornixDoc doc{sim};
        ASSERT_TRUE(doc.OnNewDocument(c.founders));
        // Saved before the generator is set back, to be compared with where the replay ends.
        const auto after = sim.random.state();
        ASSERT_EQ(doc.population().getCount(), c.founders);
        sim.random.setState(5);
        for (int i = 0; i < 2 * c.founders; ++i)
            sim.random.uniformDraw();
        for (int i = 0; i < c.founders; ++i) {
            const double mean = i < c.aroundThree ? 3.0 : 7.0;
            const double x = clampToSpace(sim.random.gaussianDeviate(mean, 2.0));
            const double y = clampToSpace(sim.random.gaussianDeviate(mean, 2.0));
            EXPECT_EQ(doc.population().at(i).posX, x) << c.founders << " founders, agent " << i;
            EXPECT_EQ(doc.population().at(i).posY, y) << c.founders << " founders, agent " << i;
        }
        // Equal end states mean the replay used up the same draws: for 7 founders 14 + 84 = 98,
        // for none no draw at all.
        EXPECT_EQ(sim.random.state(), after) << c.founders << " founders: no other draws";
    }
}

TEST_F(NewDocument, ResetsSixParametersAndTheGameStateOnly)
{
    // These six are moved off their defaults and must come back; the three after them must keep
    // the values given here.
    sim.params.qualityLimit = 0.2;
    sim.params.cleanUpMinUses = 9;
    sim.params.reservedRate = 0.5;
    sim.params.randomPhonemeTrials = 1;
    sim.params.articulatorNoise = 0.4;
    sim.params.formantNoise = 0.6;
    sim.params.stepSizeYoung = 0.07;
    sim.params.chanceOfDying = 0.3;
    sim.params.lambda = 0.9;

    CVornixDoc doc{sim};
    // Every field is given a value other than the one a new document should have, except logGames,
    // whose 1 has to survive.
    doc.averageSuccess = 0.25;
    doc.lastResult = 0;
    doc.soundOn = 0;
    doc.speakerIndex = 4;
    doc.hearerIndex = 5;
    doc.continuousPlay = 1;
    doc.logGames = 1;
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnNewDocument());

    EXPECT_EQ(sim.params.qualityLimit, 0.7);
    EXPECT_EQ(sim.params.cleanUpMinUses, 5);
    EXPECT_EQ(sim.params.reservedRate, 0.05);
    EXPECT_EQ(sim.params.randomPhonemeTrials, 5);
    EXPECT_EQ(sim.params.articulatorNoise, 0.0);
    EXPECT_EQ(sim.params.formantNoise, 0.1);
    EXPECT_EQ(sim.params.stepSizeYoung, 0.07);
    EXPECT_EQ(sim.params.chanceOfDying, 0.3);
    EXPECT_EQ(sim.params.lambda, 0.9);

    EXPECT_EQ(doc.averageSuccess, 1.0);
    EXPECT_EQ(doc.lastResult, 1);
    EXPECT_EQ(doc.soundOn, 1);
    EXPECT_EQ(doc.speakerIndex, -1);
    EXPECT_EQ(doc.hearerIndex, -1);
    EXPECT_EQ(doc.continuousPlay, 0);
    EXPECT_EQ(doc.logGames, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    // The founders are built with the current stepSizeYoung, not with its default.
    EXPECT_EQ(doc.population().at(0).stepSize, 0.07);
}

TEST_F(NewDocument, ClampToSpaceKeepsCoordinatesInside)
{
    // Compared bit for bit: -0.0 is not below 0, so it stays -0.0.
    const struct {
        double in, out;
    } cases[] = {{-0.5, 0.0}, {-0.0, -0.0}, {0.0, 0.0}, {3.25, 3.25}, {10.0, 10.0}, {10.5, 10.0}};
    // An ordinary comparison takes -0.0 and 0.0 as equal; the bit patterns tell them apart, so
    // -0.5 must give a positive zero.
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(clampToSpace(c.in)), std::bit_cast<std::uint64_t>(c.out)) << c.in;
}

TEST_F(NewDocument, ListenersHearRefreshesAndStateChanges)
{
    CVornixDoc doc{sim};
    int views = 0;
    int states = 0;
    doc.addViewListener([&] { ++views; });
    const int stateId = doc.addStateListener([&] { ++states; });
    doc.OnNewDocument();
    EXPECT_EQ(views, 1);
    doc.SetModifiedFlag(true);
    doc.SetModifiedFlag(true);
    // One change, not two: setting the flag to the value it already has tells nobody, and neither
    // did OnNewDocument on an unmodified document.
    EXPECT_EQ(states, 1);
    doc.removeListener(stateId);
    doc.SetModifiedFlag(false);
    EXPECT_EQ(states, 1);
}

// A view closing its window while the document notifies removes listeners,
// its own and others'; a new window adds one.
TEST_F(NewDocument, ListenersMayChangeTheListWhileTheyAreTold)
{
    CVornixDoc doc{sim};
    std::vector<std::string> calls;
    // Declared ahead of the listeners because these capture the ids by reference and read them
    // only when called, after addViewListener has returned them.
    int first = 0;
    int third = 0;
    int added = 0;
    first = doc.addViewListener([&] {
        calls.push_back("first");
        // The listener removes itself while it runs and still uses its captures afterwards, so the
        // document has to keep the function alive until it returns.
        doc.removeListener(first);
        doc.removeListener(third);
        if (added == 0)
            added = doc.addViewListener([&] { calls.push_back("added"); });
    });
    doc.addViewListener([&] { calls.push_back("second"); });
    third = doc.addViewListener([&] { calls.push_back("third"); });

    doc.UpdateAllViews();
    // A listener removed before its turn is not called, and one added during the round waits for
    // the next.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    doc.UpdateAllViews();
    // The new listener comes after those already there, so the order of adding is the order of
    // calling.
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added"}));

    // A state listener that removes itself hears only the first change.
    int states = 0;
    int self = 0;
    self = doc.addStateListener([&] {
        ++states;
        doc.removeListener(self);
    });
    doc.SetModifiedFlag(true);
    doc.SetModifiedFlag(false);
    EXPECT_EQ(states, 1);
}

}  // namespace
