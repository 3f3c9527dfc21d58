/*
 * Checks how an agent's vowel repertoire grows, is judged, merged, pruned and shifted, and how the
 * agent ages. Formants are kept in a list parallel to the phonemes, so many tests that change the
 * repertoire also check that the two lists still match entry by entry. Parameters, random
 * generator and statistics counters belong to the simulation object handed to the agent, so a test
 * sets its parameters before the call they affect and reads the counters afterwards. For random
 * vowels, the test resets the generator's state and replays the same draws to work out the
 * expected result.
 */
#include "ModelTestSupport.h"
#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"
#include "model/Synthesiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class AgentTest : public ModelTest {
protected:
    // Recomputes each entry's formants from its phoneme and compares them exactly, so a stale or
    // misplaced entry shows up. The count check comes first because the loop indexes both lists by
    // the same k; when it fails, it leaves only this helper, and the calling test goes on.
    static void expectFormantsInStep(const Agent& a)
    {
        ASSERT_EQ(a.formants.getCount(), a.phonemes.getCount());
        for (int k = 0; k < a.phonemeCount(); ++k)
            EXPECT_EQ(a.formants.at(k), synthesise(a.phonemes.at(k))) << "entry " << k;
    }
};

TEST_F(AgentTest, NewAgent)
{
    sim.params.stepSizeYoung = 0.07;
    // The constructor takes exactly two draws, x before y, each scaled to the range 0 to 10: 41 /
    // 32768 * 10 is about 0.0125 and 18467 / 32768 * 10 about 5.64. An extra draw or a swapped
    // order would change these values and all later random results. The step size is copied from
    // stepSizeYoung at this moment, so the parameter is set beforehand.
    const std::uint64_t before = sim.random.drawCount();
    const Agent a(sim);
    EXPECT_EQ(sim.random.drawCount() - before, 2u);
    EXPECT_EQ(a.posX, 41 / 32768.0 * 10);
    EXPECT_EQ(a.posY, 18467 / 32768.0 * 10);
    EXPECT_EQ(a.phonemeCount(), 0);
    EXPECT_EQ(a.formants.getCount(), 0);
    EXPECT_EQ(a.currentPhoneme, 0);
    EXPECT_EQ(a.recognisedPhoneme, 0);
    EXPECT_EQ(a.recognitionDistance, 0.0);
    EXPECT_EQ(a.gameSuccess, 0);
    EXPECT_EQ(a.age, 0);
    EXPECT_EQ(a.stepSize, 0.07);
    EXPECT_EQ(a.phonemeAdded, 0);
    EXPECT_EQ(a.addedPhoneme.origin, 'a');
}

TEST_F(AgentTest, SuccessRatio)
{
    struct Case {
        int uses, successes;
        double ratio;
    };
    // A phoneme that has never been used counts as 0.5, neither good nor bad, which also avoids
    // dividing by zero. Otherwise the ratio is successes over uses, as in 1 / 4 = 0.25.
    const Case cases[] = {{0, 0, 0.5}, {4, 1, 0.25}, {3, 3, 1.0}, {2, 0, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(used(0, 0, 0, c.uses, c.successes).successRatio(), c.ratio) << c.uses << "/" << c.successes;
}

TEST_F(AgentTest, AddPhonemeStoresValuesUnclamped)
{
    Agent a(sim);
    a.addPhoneme('s', 1.3, -0.2, 0.5);
    ASSERT_EQ(a.phonemeCount(), 1);
    const Phoneme& p = a.phonemes.at(0);
    EXPECT_EQ(p.origin, 's');
    EXPECT_EQ(p.position, 1.3);
    EXPECT_EQ(p.height, -0.2);
    EXPECT_EQ(p.useCount, 0);
    EXPECT_EQ(p.usedFlag, 0);
    EXPECT_EQ(p.newFlag, 1);
    // The clamping happens in the synthesis, not in the stored phoneme: 1.3 and -0.2 are kept as
    // given but sound like 1 and 0.
    EXPECT_EQ(a.formants.at(0), articulationToFormants(1, 0, 0.5));
    EXPECT_EQ(a.phonemeAdded, 1);
    EXPECT_EQ(a.addedPhoneme.position, 1.3);
}

TEST_F(AgentTest, TooClose)
{
    struct Case {
        const char* name;
        Phoneme a, b;
        double formantNoise;
        bool expected;
    };
    // Two vowels are too close if either test says so. A gap of 0.1 in articulation is enough even
    // without noise, while the perceptual threshold grows with formantNoise: a rounding of 0.2
    // against 0.4 is too close at noise 0.1 but not at 0.
    const Case cases[] = {
        {"0.1 apart in position, noise 0.1", {'a', 0.2, 0.5, 0.5}, {'a', 0.3, 0.5, 0.5}, 0.1, true},
        {"0.1 apart in position, no noise", {'a', 0.2, 0.5, 0.5}, {'a', 0.3, 0.5, 0.5}, 0.0, true},
        {"perceptually close, noise 0.1", {'a', 0.4, 0.5, 0.2}, {'a', 0.4, 0.5, 0.4}, 0.1, true},
        {"perceptually close, no noise", {'a', 0.4, 0.5, 0.2}, {'a', 0.4, 0.5, 0.4}, 0.0, false},
        {"i and u", {'a', 0, 1, 0}, {'a', 1, 1, 1}, 0.1, false},
        {"i and u, noise 1", {'a', 0, 1, 0}, {'a', 1, 1, 1}, 1.0, true},
    };
    for (const Case& c : cases) {
        sim.params.formantNoise = c.formantNoise;
        EXPECT_EQ(c.a.tooClose(c.b, sim.params), c.expected) << c.name;
        // The answer must not depend on which of the two vowels is asked.
        EXPECT_EQ(c.b.tooClose(c.a, sim.params), c.expected) << c.name;
    }
}

TEST_F(AgentTest, RemoveBadPhonemesThresholds)
{
    struct Case {
        int uses, successes;
        double qualityLimit;
        bool removed;
    };
    // Removal needs both enough uses and a ratio strictly below the limit. With 6 uses and 3
    // successes the ratio is 0.5, which falls below 0.7 but not below 0.5; with no uses it is also
    // 0.5, yet the phoneme stays even at a limit of 1.0 because it has hardly been tried.
    const Case cases[] = {
        {5, 0, 0.7, false},  // not used more than cleanUpMinUses times
        {6, 3, 0.7, true},   {6, 3, 0.5, false},  // ratio must be strictly below
        {6, 5, 0.7, false},  {0, 0, 1.0, false},
    };
    for (const Case& c : cases) {
        sim.params.qualityLimit = c.qualityLimit;
        Agent a = agentWith({used(0.5, 0.5, 0.5, c.uses, c.successes)});
        EXPECT_EQ(a.removeBadPhonemes(sim), c.removed ? 1 : 0) << c.uses << "/" << c.successes << " < " << c.qualityLimit;
        EXPECT_EQ(a.phonemeCount(), c.removed ? 0 : 1);
        EXPECT_EQ(a.formants.getCount(), a.phonemeCount());
    }
}

TEST_F(AgentTest, RemoveBadPhonemesConsecutive)
{
    // Two bad entries stand next to each other and another is last. Removing an entry moves the
    // following ones down, so a loop that stepped on after a removal would skip the second one.
    // The formants have to be removed at the same index.
    Agent a = agentWith({used(0.1, 0.1, 0.1, 6, 0), used(0.2, 0.2, 0.2, 9, 1), used(0.9, 0.9, 0.9, 6, 6),
                         used(0.5, 0.5, 0.5, 7, 0)});
    EXPECT_EQ(a.removeBadPhonemes(sim), 3);
    ASSERT_EQ(a.phonemeCount(), 1);
    EXPECT_EQ(a.phonemes.at(0).position, 0.9);
    expectFormantsInStep(a);
    EXPECT_EQ(sim.statistics.badPhonemesDeleted, 3);
}

TEST_F(AgentTest, MergePhonemes)
{
    struct Survivor {
        double position;
        int uses, successes;
    };
    struct Case {
        const char* name;
        std::vector<Phoneme> phonemes;
        int merges;
        std::vector<Survivor> survivors;
        double formantNoise = 0.1;
    };
    // The entry with the higher success ratio survives at its own position, a tie goes to the
    // later one, and the counts of both are added. In the first case 1 / 2 ties with 2 / 4, so 0.3
    // stays with 6 uses and 3 successes. In the chain, unused entries tie at 0.5, so 0.2 gives way
    // to 0.3 and that to 0.4.
    const Case cases[] = {
        {"equal ratios keep the later one",
         {used(0.2, 0.5, 0.5, 2, 1, 's'), used(0.3, 0.5, 0.5, 4, 2, 'u')},
         1,
         {{0.3, 6, 3}}},
        {"worse later one merges into the earlier",
         {used(0.2, 0.5, 0.5, 4, 4), used(0.3, 0.5, 0.5, 4, 1)},
         1,
         {{0.2, 8, 5}}},
        {"better later one survives", {used(0.2, 0.5, 0.5, 4, 1), used(0.3, 0.5, 0.5, 4, 4)}, 1, {{0.3, 8, 5}}},
        {"chain of three", {used(0.2, 0.5, 0.5, 0, 0), used(0.3, 0.5, 0.5, 0, 0), used(0.4, 0.5, 0.5, 0, 0)}, 2,
         {{0.4, 0, 0}}},
        {"far apart stay", {used(0, 1, 0, 1, 1), used(1, 1, 1, 1, 0)}, 0, {{0, 1, 1}, {1, 1, 0}}},
        {"only the close pair merges",
         {used(0, 1, 0, 3, 1), used(1, 1, 1, 1, 1), used(0.05, 1, 0, 3, 2)},
         1,
         {{1, 1, 1}, {0.05, 6, 3}}},
        // Noise 1 makes the perceptual threshold infinite: every pair merges.
        {"noise 1 merges everything",
         {used(0, 1, 0, 1, 1), used(1, 1, 1, 1, 0), used(0, 0, 0, 0, 0), used(1, 0, 1, 2, 2)},
         3,
         {{1, 4, 3}},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.params.formantNoise = c.formantNoise;
        Agent a = agentWith(c.phonemes);
        EXPECT_EQ(a.mergePhonemes(sim), c.merges);
        // This has to stop the test on a mismatch, since the loop below indexes survivors by the
        // agent's phoneme count.
        ASSERT_EQ(a.phonemeCount(), static_cast<int>(c.survivors.size()));
        for (int k = 0; k < a.phonemeCount(); ++k) {
            EXPECT_EQ(a.phonemes.at(k).position, c.survivors[k].position);
            EXPECT_EQ(a.phonemes.at(k).useCount, c.survivors[k].uses);
            EXPECT_EQ(a.phonemes.at(k).successCount, c.survivors[k].successes);
        }
        expectFormantsInStep(a);
    }
}

TEST_F(AgentTest, MergeKeepsSurvivorsOriginAndFlags)
{
    // The ratios tie, so the later phoneme survives. Its origin and flags must be its own and not
    // be taken over from the one merged into it.
    Phoneme early = used(0.2, 0.5, 0.5, 2, 1, 's');
    Phoneme late = used(0.3, 0.5, 0.5, 4, 2, 'u');
    late.newFlag = 0;
    late.usedFlag = 1;
    Agent a = agentWith({early, late});
    a.mergePhonemes(sim);
    EXPECT_EQ(a.phonemes.at(0).origin, 'u');
    EXPECT_EQ(a.phonemes.at(0).newFlag, 0);
    EXPECT_EQ(a.phonemes.at(0).usedFlag, 1);
    EXPECT_EQ(sim.statistics.phonemesMerged, 1);
}

TEST_F(AgentTest, RandomPhonemeOnEmptyRepertoireIsLastCandidate)
{
    struct Case {
        int trials;
    };
    for (const Case c : {Case{5}, Case{2}, Case{1}}) {
        sim.params.randomPhonemeTrials = c.trials;
        // The draws are recorded first, then the state is set back so that addRandomPhoneme sees
        // the same sequence. It must be reset once more after the agent is built, because the
        // constructor uses two draws itself.
        sim.random.setState(1234);
        std::vector<double> draws;
        for (int k = 0; k < 3 * c.trials; ++k)
            draws.push_back(sim.random.uniformDraw());
        sim.random.setState(1234);
        Agent a(sim);  // draws its position first
        sim.random.setState(1234);
        const std::uint64_t before = sim.random.drawCount();
        a.addRandomPhoneme(sim);
        EXPECT_EQ(sim.random.drawCount() - before, static_cast<std::uint64_t>(3 * c.trials));
        ASSERT_EQ(a.phonemeCount(), 1);
        // An empty repertoire offers nothing to measure distance from, so no candidate beats
        // another and the last one stays. Each trial draws position, height and rounding in that
        // order; with 5 trials there are 15 draws, and the vowel is made of those at indices 12,
        // 13 and 14.
        const Phoneme& p = a.phonemes.at(0);
        EXPECT_EQ(p.origin, 'D');
        EXPECT_EQ(p.position, draws[draws.size() - 3]);
        EXPECT_EQ(p.height, draws[draws.size() - 2]);
        EXPECT_EQ(p.rounding, draws[draws.size() - 1]);
        EXPECT_EQ(a.phonemeAdded, 1);
        expectFormantsInStep(a);
    }
    EXPECT_EQ(sim.statistics.randomPhonemesAdded, 3);
}

TEST_F(AgentTest, RandomPhonemeFarthestFromRepertoire)
{
    Agent a = agentWith({used(0.5, 0.5, 0.5, 0, 0)});
    sim.random.setState(77);
    // Repeats the choice by hand: of all candidates, the one farthest in perception from the
    // existing vowel wins. Starting at -1 lets the first candidate through, and >= gives a tie to
    // the later one, which agrees with the empty repertoire, where the last candidate is taken.
    double best = -1.0;
    double expected[3] = {};
    for (int trial = 0; trial < sim.params.randomPhonemeTrials; ++trial) {
        double x[3];
        for (double& v : x)
            v = sim.random.uniformDraw();
        const double d = perceptualDistance(articulationToFormants(x[0], x[1], x[2]), a.formants.at(0), sim.params.lambda);
        if (d >= best) {
            best = d;
            std::copy(x, x + 3, expected);
        }
    }
    sim.random.setState(77);
    a.addRandomPhoneme(sim);
    ASSERT_EQ(a.phonemeCount(), 2);
    EXPECT_EQ(a.phonemes.at(1).position, expected[0]);
    EXPECT_EQ(a.phonemes.at(1).height, expected[1]);
    EXPECT_EQ(a.phonemes.at(1).rounding, expected[2]);
}

TEST_F(AgentTest, ImitationOfACornerReturnsTheCorner)
{
    // The bits of k pick one of the eight starting corners, with 0.25 or 0.75 on each axis: k = 5
    // gives position 0.75, height 0.25 and rounding 0.75. The signal is the corner's own sound, so
    // no step can improve on it and the coordinates come back exactly. The search uses no random
    // draws.
    for (int k = 0; k < 8; ++k) {
        const double p = (k % 2) * 0.5 + 0.25;
        const double h = ((k / 2) % 2) * 0.5 + 0.25;
        const double r = (k / 4) * 0.5 + 0.25;
        Agent a(sim);
        const std::uint64_t before = sim.random.drawCount();
        a.addImitation(sim, 'u', articulationToFormants(p, h, r));
        EXPECT_EQ(sim.random.drawCount() - before, 0u);
        ASSERT_EQ(a.phonemeCount(), 1);
        const Phoneme& got = a.phonemes.at(0);
        EXPECT_EQ(got.position, p) << "corner " << k;
        EXPECT_EQ(got.height, h) << "corner " << k;
        EXPECT_EQ(got.rounding, r) << "corner " << k;
        EXPECT_EQ(got.origin, 'u');
        EXPECT_EQ(got.newFlag, 1);
        EXPECT_EQ(a.phonemeAdded, 1);
        expectFormantsInStep(a);
    }
    EXPECT_EQ(sim.statistics.imitatedPhonemesAdded, 8);
}

TEST_F(AgentTest, ImitationFindsAnInteriorVowel)
{
    const double targets[][3] = {{0.4, 0.6, 0.3}, {0.5, 0.5, 0.5}, {0.1, 0.9, 0.8}};
    for (const auto& t : targets) {
        const FormantVector signal = articulationToFormants(t[0], t[1], t[2]);
        Agent a(sim);
        a.addImitation(sim, 'i', signal);
        // Judged by sound rather than by coordinates, because the search moves in steps and need
        // not land on the target itself.
        EXPECT_LT(perceptualDistance(signal, a.formants.at(0), sim.params.lambda), 0.1);
    }
}

TEST_F(AgentTest, ImitationSearchStopsAfterMaxPasses)
{
    // One pass moves each coordinate by at most one step from its corner.
    sim.params.imitationMaxPasses = 1;
    Agent a(sim);
    a.addImitation(sim, 'i', articulationToFormants(0.5, 0.5, 0.5));
    const Phoneme& p = a.phonemes.at(0);
    // The starting corner is recovered as the nearer of 0.25 and 0.75 on each axis. The small
    // margin allows for rounding when the step was added.
    for (double x : {p.position, p.height, p.rounding}) {
        const double corner = x < 0.5 ? 0.25 : 0.75;
        EXPECT_LE(std::fabs(x - corner), a.stepSize + 1e-12) << x;
    }
}

TEST_F(AgentTest, ImitationIsClampedToTheCube)
{
    // With a coarse step the search overshoots the corner (1, 1, 1), where
    // the synthesis clamps; the stored vowel lies on the corner.
    Agent a(sim);
    // One step from 0.75 leads to 1.05, outside the cube. Unlike addPhoneme, which keeps such a
    // value, an imitation must store exactly 1.
    a.stepSize = 0.3;
    a.addImitation(sim, 'u', articulationToFormants(1, 1, 1));
    const Phoneme& p = a.phonemes.at(0);
    EXPECT_EQ(p.position, 1.0);
    EXPECT_EQ(p.height, 1.0);
    EXPECT_EQ(p.rounding, 1.0);
}

TEST_F(AgentTest, ShiftIsBoundedByStepAndCube)
{
    struct Case {
        Phoneme phoneme;
        double signal[3];
        int direction;
        double stepSize;
    };
    // Direction +1 moves towards the signal and -1 away from it. Several cases start closer to a
    // face of the cube than one step, so an unclamped move would leave it; the last one starts on
    // the signal, where no step can bring it nearer.
    const Case cases[] = {
        {{'s', 0.5, 0.5, 0.5}, {0, 1, 0}, +1, 0.03},  {{'s', 0.5, 0.5, 0.5}, {0, 1, 0}, -1, 0.03},
        {{'s', 0.99, 0.01, 1.0}, {0, 1, 0}, -1, 0.05}, {{'s', 0.02, 0.98, 0.0}, {1, 0, 1}, -1, 0.05},
        {{'s', 0.02, 0.98, 0.0}, {1, 0, 1}, +1, 0.05}, {{'s', 0.0, 0.0, 0.0}, {0.1, 0.2, 0.1}, +1, 0.4},
        {{'s', 0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, +1, 0.03},
    };
    for (const Case& c : cases) {
        Phoneme start = c.phoneme;
        start.useCount = 4;
        start.successCount = 3;
        start.usedFlag = 1;
        // The phoneme to shift is the second entry, selected by currentPhoneme, so that a shift
        // applied to the wrong index would show in the first.
        Agent a = agentWith({used(0.9, 0.1, 0.9, 0, 0), start});
        a.currentPhoneme = 1;
        a.stepSize = c.stepSize;
        const FormantVector signal = articulationToFormants(c.signal[0], c.signal[1], c.signal[2]);
        const double before = perceptualDistance(signal, a.formants.at(1), sim.params.lambda);
        const std::uint64_t draws = sim.random.drawCount();
        a.shiftPhoneme(sim, signal, c.direction);
        EXPECT_EQ(sim.random.drawCount(), draws);

        const Phoneme& p = a.phonemes.at(1);
        const double moved[] = {p.position - start.position, p.height - start.height, p.rounding - start.rounding};
        for (double m : moved)
            EXPECT_LE(std::fabs(m), c.stepSize + 1e-12);
        for (double x : {p.position, p.height, p.rounding}) {
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, 1.0);
        }
        const double after = perceptualDistance(signal, a.formants.at(1), sim.params.lambda);
        // A rejected step is undone arithmetically, which may leave an
        // ulp-sized trace.
        if (c.direction > 0) {
            EXPECT_LE(after, before + 1e-12);
        } else {
            EXPECT_GE(after, before - 1e-12);
        }
        EXPECT_EQ(p.origin, 's');
        EXPECT_EQ(p.useCount, 4);
        EXPECT_EQ(p.successCount, 3);
        EXPECT_EQ(p.usedFlag, 1);
        EXPECT_EQ(a.phonemes.at(0).position, 0.9);  // other phonemes stay put
        expectFormantsInStep(a);
    }
    // One count for each call, including the last case, where there was nothing to gain by moving.
    EXPECT_EQ(sim.statistics.phonemesShifted, 7);
}

// The bounds checked in the previous test would also hold for a phoneme that never moved, so this
// one demands a strictly smaller distance.
TEST_F(AgentTest, ShiftTowardsSignalMovesIt)
{
    Agent a = agentWith({used(0.5, 0.5, 0.5, 0, 0)});
    const FormantVector signal = articulationToFormants(0, 1, 0);
    const double before = perceptualDistance(signal, a.formants.at(0), sim.params.lambda);
    a.shiftPhoneme(sim, signal, +1);
    EXPECT_LT(perceptualDistance(signal, a.formants.at(0), sim.params.lambda), before);
}

TEST_F(AgentTest, GrowOlder)
{
    struct Case {
        double young, old, speed;
        int steps;
    };
    // Each step closes the fraction speed of the remaining gap to stepSizeOld. From 0.05 towards
    // 0.01 at speed 0.5 the step size goes 0.03, 0.02, 0.015, and the closed form gives the same:
    // 0.01 + 0.04 * 0.125.
    const Case cases[] = {{0.03, 0.01, 0.0, 10}, {0.05, 0.01, 1.0, 1}, {0.05, 0.01, 0.5, 3}, {0.05, 0.01, 0.1, 20}};
    for (const Case& c : cases) {
        sim.params.stepSizeYoung = c.young;
        sim.params.stepSizeOld = c.old;
        sim.params.speedOfAging = c.speed;
        Agent a(sim);
        for (int k = 0; k < c.steps; ++k)
            a.growOlder(sim.params);
        EXPECT_EQ(a.age, c.steps);
        EXPECT_NEAR(a.stepSize, c.old + (c.young - c.old) * std::pow(1 - c.speed, c.steps), 1e-15)
            << "speed " << c.speed;
    }
    // The two extremes: speed 0 leaves the step size exactly as it was, and speed 1 reaches
    // stepSizeOld in a single step, apart from rounding in the subtraction.
    sim.params.speedOfAging = 0.0;
    Agent a(sim);
    a.growOlder(sim.params);
    EXPECT_EQ(a.stepSize, sim.params.stepSizeYoung);
    sim.params.speedOfAging = 1.0;
    sim.params.stepSizeOld = 0.01;
    a.growOlder(sim.params);
    EXPECT_DOUBLE_EQ(a.stepSize, 0.01);  // 0.03 - (0.03 - 0.01) * 1, as evaluated
}

TEST_F(AgentTest, TakeAddedPhonemeOnce)
{
    Agent a(sim);
    // The 'x' phoneme serves as a marker: when there is nothing to take, the call returns false
    // and must leave the output untouched. A successful call clears phonemeAdded, so the same
    // addition is handed out once.
    Phoneme out('x', 0.9, 0.9, 0.9);
    EXPECT_FALSE(a.takeAddedPhoneme(out));
    EXPECT_EQ(out.origin, 'x');

    a.addPhoneme('s', 0.1, 0.2, 0.3);
    EXPECT_TRUE(a.takeAddedPhoneme(out));
    EXPECT_EQ(out.origin, 's');
    EXPECT_EQ(out.height, 0.2);
    EXPECT_EQ(a.phonemeAdded, 0);

    out = Phoneme('x', 0.9, 0.9, 0.9);
    EXPECT_FALSE(a.takeAddedPhoneme(out));
    EXPECT_EQ(out.origin, 'x');

    // Imitations are announced through the same slot as phonemes added directly.
    a.addImitation(sim, 'u', articulationToFormants(0.25, 0.75, 0.25));
    EXPECT_TRUE(a.takeAddedPhoneme(out));
    EXPECT_EQ(out.origin, 'u');
}

TEST_F(AgentTest, CurrentPhonemeAndFormantsAreCopies)
{
    Agent a = agentWith({used(0.1, 0.2, 0.3, 0, 0), used(0.7, 0.8, 0.9, 0, 0)});
    a.currentPhoneme = 1;
    // The caller gets a copy, so changing it must not alter the repertoire; otherwise the stored
    // formants would no longer match their phoneme.
    Phoneme p = a.getCurrentPhoneme();
    EXPECT_EQ(p.position, 0.7);
    p.position = 0.0;
    EXPECT_EQ(a.phonemes.at(1).position, 0.7);
    EXPECT_EQ(a.getCurrentFormants(), articulationToFormants(0.7, 0.8, 0.9));
}

}  // namespace
