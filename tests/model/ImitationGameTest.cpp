/*
 * Plays imitation games between small, hand-built agents and checks what speaker and hearer keep
 * afterwards. The speaker says a vowel, the hearer answers with the nearest one it knows, and the
 * game succeeds if the speaker recognises its own vowel in the answer; both repertoires then
 * adapt. Because results depend on the order of random draws, tests set the generator state where
 * a particular draw matters, and again after building agents, whose construction draws too. Others
 * count draws or call one step of the hearer directly, and the last test pins the result of a
 * 300-game run bit by bit.
 */
#include "ModelTestSupport.h"
#include "model/Agent.h"
#include "model/ImitationGame.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"
#include "model/Synthesiser.h"
#include "tests/support/Digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Adds nothing to ModelTest but a suite name. GoogleTest makes a new fixture object for each test,
// so changes to sim.params, the generator and the statistics do not reach the next test, though
// they do carry over between the cases of one loop.
class ImitationGame : public ModelTest {};

TEST_F(ImitationGame, TwoNewAgents)
{
    // Switches off the random extra vowel, so the one phoneme of each agent can only come from the
    // game: 's' is made by the empty speaker, 'i' by the hearer imitating it.
    sim.params.probNewPhoneme = 0.0;
    Agent speaker(sim);
    Agent hearer(sim);
    EXPECT_EQ(playImitationGame(sim, speaker, hearer), 1);

    ASSERT_EQ(speaker.phonemeCount(), 1);
    ASSERT_EQ(hearer.phonemeCount(), 1);
    EXPECT_EQ(speaker.phonemes.at(0).origin, 's');
    EXPECT_EQ(hearer.phonemes.at(0).origin, 'i');
    for (const Agent* a : {&speaker, &hearer}) {
        EXPECT_EQ(a->phonemes.at(0).useCount, 1);
        EXPECT_EQ(a->phonemes.at(0).successCount, 1);
        EXPECT_EQ(a->phonemes.at(0).usedFlag, 1);
        EXPECT_EQ(a->age, 1);
        EXPECT_EQ(a->phonemeAdded, 1);
    }
    EXPECT_EQ(speaker.gameSuccess, 1);
}

TEST_F(ImitationGame, SpeakOnEmptyRepertoireUsesDrawsInReverse)
{
    sim.random.setState(5);
    // Records the three draws that follow state 5, to be compared with the articulation made from
    // the same state.
    double u[3];
    for (double& x : u)
        x = sim.random.uniformDraw();
    sim.random.setState(1);
    Agent speaker(sim);
    // Set again because constructing the speaker used two draws for its position.
    sim.random.setState(5);
    speaker.speak(sim);
    const Phoneme& p = speaker.phonemes.at(0);
    // The first draw becomes rounding, the second height and the third position. Changing this
    // order gives other vowels, and so other results, from the same start state.
    EXPECT_EQ(p.position, u[2]);
    EXPECT_EQ(p.height, u[1]);
    EXPECT_EQ(p.rounding, u[0]);
}

TEST_F(ImitationGame, RandomDrawsPerGame)
{
    struct Case {
        const char* name;
        double probNewPhoneme;
        int randomPhonemeTrials;
        bool emptySpeaker;
        std::uint64_t draws;
    };
    // Sums of fixed parts: an experienced speaker takes 1 + 1 + 7 + 7 = 16. A random phoneme costs
    // three draws for each trial, so five trials give 16 + 15 = 31 and two give 16 + 6 = 22.
    const Case cases[] = {
        // probNewPhoneme draw + 3 for the empty speaker + index draw + 7 + 7
        {"new agents", 0.0, 5, true, 19},
        {"experienced speaker", 0.0, 5, false, 16},
        // the random phoneme fills the empty repertoire, so speak draws no articulation
        {"new agents, random phoneme", 1.0, 5, true, 31},
        {"experienced speaker, random phoneme", 1.0, 5, false, 31},
        {"experienced speaker, two trials", 1.0, 2, false, 22},
    };
    for (const Case& c : cases) {
        sim.params.probNewPhoneme = c.probNewPhoneme;
        sim.params.randomPhonemeTrials = c.randomPhonemeTrials;
        Agent speaker = c.emptySpeaker ? Agent(sim) : agentWith({used(0, 1, 0, 2, 2), used(1, 1, 1, 1, 1)});
        Agent hearer = agentWith({used(0.5, 0.5, 0.5, 0, 0)});
        // Read after both agents exist, so that their position draws are not counted as part of
        // the game.
        const std::uint64_t before = sim.random.drawCount();
        playImitationGame(sim, speaker, hearer);
        EXPECT_EQ(sim.random.drawCount() - before, c.draws) << c.name;
    }
}

TEST_F(ImitationGame, SingleVowelSpeakerAlwaysSucceeds)
{
    // With one vowel, whatever the hearer answers can only be recognised as index 0, the vowel
    // that was said. The seeds vary the draws while the hearer has three vowels to choose from.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        sim.random.setState(seed);
        Agent speaker = agentWith({used(0.3, 0.7, 0.2, 0, 0)});
        Agent hearer = agentWith({used(0, 1, 0, 0, 0), used(1, 1, 1, 0, 0), used(0.5, 0, 0, 0, 0)});
        sim.params.probNewPhoneme = 0.0;
        EXPECT_EQ(playImitationGame(sim, speaker, hearer), 1) << "seed " << seed;
    }
}

TEST_F(ImitationGame, SingleVowelHearerRecognisesIndexZero)
{
    Agent hearer = agentWith({used(0, 1, 0, 0, 0)});
    hearer.recognise(sim, articulationToFormants(1, 1, 1));
    EXPECT_EQ(hearer.recognisedPhoneme, 0);
    // Even without a rival vowel the real distance is stored, not 0. The two checks below show
    // that recognising alone counts neither as a use nor as a game.
    EXPECT_EQ(hearer.recognitionDistance, perceptualDistance(articulationToFormants(1, 1, 1), hearer.formants.at(0), sim.params.lambda));
    EXPECT_EQ(hearer.age, 0);
    EXPECT_EQ(hearer.phonemes.at(0).useCount, 0);
}

TEST_F(ImitationGame, RecognitionTieKeepsLowerIndex)
{
    // Indices 1 and 2 are the same vowel and both match the signal exactly, at distance 0; a later
    // vowel has to be strictly nearer to replace an earlier one.
    Agent hearer = agentWith({used(0, 1, 0, 0, 0), used(1, 1, 1, 0, 0), used(1, 1, 1, 0, 0)});
    hearer.recognise(sim, articulationToFormants(1, 1, 1));
    EXPECT_EQ(hearer.recognisedPhoneme, 1);
    EXPECT_EQ(hearer.recognitionDistance, 0.0);
}

// The speaker knows u (index 0) and i (index 1) and, from start state 1, draws
// index 1 (rand 18467 of 2 vowels): it says i. The hearer knows only u, so it
// imitates u, and the speaker hears its own u: the game fails.
TEST_F(ImitationGame, FailureAdaptsHearerByItsVowelsRecord)
{
    struct Case {
        int uses, successes;  // of the hearer's vowel before the game
        bool imitationAdded;
    };
    const Case cases[] = {
        {3, 3, true},    // 3/4 after this use: above 0.5, keeps its place
        {1, 1, false},   // 1/2 is not above 0.5
        {0, 0, false},   // a vowel failing at its first use moves to the signal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uses);
        sim.params.probNewPhoneme = 0.0;
        sim.random.setState(1);
        Agent speaker = agentWith({used(1, 1, 1, 0, 0), used(0, 1, 0, 0, 0)});
        Agent hearer = agentWith({used(1, 1, 1, c.uses, c.successes)});
        // Building the two agents took four draws, so the state is set again. The first draw of
        // the game then goes to the probNewPhoneme check and the second picks index 1.
        sim.random.setState(1);
        EXPECT_EQ(playImitationGame(sim, speaker, hearer), 0);

        EXPECT_EQ(speaker.currentPhoneme, 1);
        EXPECT_EQ(speaker.recognisedPhoneme, 0);
        EXPECT_EQ(speaker.gameSuccess, 0);
        // A failed game still counts as a use of the vowel that was said, but not as a success.
        EXPECT_EQ(speaker.phonemes.at(1).useCount, 1);
        EXPECT_EQ(speaker.phonemes.at(1).successCount, 0);
        EXPECT_EQ(speaker.age, 1);
        EXPECT_EQ(hearer.age, 1);

        const Phoneme& vowel = hearer.phonemes.at(0);
        EXPECT_EQ(vowel.useCount, c.uses + 1);
        EXPECT_EQ(vowel.successCount, c.successes);
        // A single adaptation moves each coordinate by at most stepSize; 1e-12 leaves room for
        // floating-point rounding.
        EXPECT_LE(std::fabs(vowel.position - 1), hearer.stepSize + 1e-12);
        EXPECT_LE(std::fabs(vowel.height - 1), hearer.stepSize + 1e-12);
        EXPECT_LE(std::fabs(vowel.rounding - 1), hearer.stepSize + 1e-12);
        ASSERT_EQ(hearer.phonemeCount(), c.imitationAdded ? 2 : 1);
        if (c.imitationAdded) {
            EXPECT_EQ(hearer.phonemes.at(1).origin, 'u');
        }
        // The vowel counts as shifted in all three cases, also where an imitation is added beside
        // it.
        EXPECT_EQ(sim.statistics.phonemesShifted, 1);
        EXPECT_EQ(sim.statistics.imitatedPhonemesAdded, c.imitationAdded ? 1 : 0);
        // All cases share sim, so the counters must go back to 0 for the next one.
        sim.statistics = Statistics{};
    }
}

// What the hearer does with the speaker's vowel after the game, by result and
// by its vowel's record.
TEST_F(ImitationGame, HearerAdaptsByResultAndRecord)
{
    struct Case {
        const char* name;
        int success;
        int uses, successes;  // of the hearer's vowel before the game
        double signalPosition, signalHeight;
        int successesAfter;
        bool movesCloser;
        bool imitationAdded;
    };
    // updateAfterGame is called without the steps that count a use, so the ratio is taken from the
    // record as given: 3/4 is above 0.5 and brings a new vowel, 2/4 is not and moves the old one.
    const Case cases[] = {
        {"success credits and shifts towards", 1, 1, 0, 0.3, 0.7, 1, true, false},
        {"failure of a vowel that served well keeps it apart", 0, 4, 3, 0.45, 0.55, 3, false, true},
        {"failure of a vowel at 0.5 shifts it towards", 0, 4, 2, 0.45, 0.55, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.statistics = Statistics{};
        Agent hearer = agentWith({used(0.5, 0.5, 0.5, c.uses, c.successes)});
        // Set by hand, because no recognition or imitation has run to choose the vowel that is
        // updated.
        hearer.recognisedPhoneme = 0;
        hearer.currentPhoneme = 0;
        // Rounding equals that of the vowel, so the signal differs from it in position and height
        // only.
        const FormantVector signal = articulationToFormants(c.signalPosition, c.signalHeight, 0.5);
        const double before = perceptualDistance(signal, hearer.formants.at(0), sim.params.lambda);
        hearer.updateAfterGame(sim, c.success, signal);

        ASSERT_EQ(hearer.phonemeCount(), c.imitationAdded ? 2 : 1);
        EXPECT_EQ(hearer.phonemes.at(0).successCount, c.successesAfter);
        EXPECT_EQ(hearer.phonemes.at(0).useCount, c.uses);
        const double after = perceptualDistance(signal, hearer.formants.at(0), sim.params.lambda);
        // A vowel that gets an imitation beside it moves away from the signal, which keeps the two
        // apart; otherwise it moves towards the signal.
        if (c.movesCloser)
            EXPECT_LT(after, before);
        else
            EXPECT_GT(after, before);
        EXPECT_EQ(sim.statistics.phonemesShifted, 1);
        EXPECT_EQ(sim.statistics.imitatedPhonemesAdded, c.imitationAdded ? 1 : 0);
        if (c.imitationAdded) {
            EXPECT_EQ(hearer.phonemes.at(1).origin, 'u');
            // The new vowel must lie close to the signal itself, not merely somewhere near the old
            // vowel.
            EXPECT_LT(perceptualDistance(signal, hearer.formants.at(1), sim.params.lambda), 0.1);
        }
    }
}

// The speaker adds a random vowel to its one vowel before it speaks, then
// merges what is too close: with formant noise 1 everything is, without
// formant noise only vowels nearer than 0.17 in the articulatory cube are.
TEST_F(ImitationGame, CertainNewPhonemeThenMerge)
{
    struct Case {
        double formantNoise;
        int phonemes, merged;
    };
    for (const Case& c : {Case{0.0, 2, 0}, Case{1.0, 1, 1}}) {
        SCOPED_TRACE(c.formantNoise);
        // The random vowel depends on the generator state. The case without noise needs one far
        // enough from the speaker's own vowel to survive the merge, so the state is fixed.
        sim.random.setState(1);
        sim.statistics = Statistics{};
        sim.params.probNewPhoneme = 1.0;
        sim.params.formantNoise = c.formantNoise;
        Agent speaker = agentWith({used(0, 1, 0, 0, 0)});
        Agent hearer = agentWith({used(0, 1, 0, 0, 0)});
        playImitationGame(sim, speaker, hearer);
        EXPECT_EQ(sim.statistics.randomPhonemesAdded, 1);
        EXPECT_EQ(speaker.phonemeCount(), c.phonemes);
        EXPECT_EQ(sim.statistics.phonemesMerged, c.merged);
    }
}

TEST_F(ImitationGame, FullNoiseMergesSpeakerToOneVowel)
{
    sim.params.probNewPhoneme = 0.0;
    sim.params.formantNoise = 1.0;
    // Four corners of the articulatory cube, far apart, yet all within merging range at noise 1.
    // Getting from four vowels to one means that merging does not stop after the first pair.
    Agent speaker = agentWith({used(0, 1, 0, 1, 1), used(1, 1, 1, 1, 0), used(0, 0, 0, 0, 0), used(1, 0, 1, 2, 2)});
    Agent hearer = agentWith({used(0.5, 0.5, 0.5, 0, 0)});
    EXPECT_EQ(playImitationGame(sim, speaker, hearer), 1);
    EXPECT_EQ(speaker.phonemeCount(), 1);
}

TEST_F(ImitationGame, RunsAreBitIdentical)
{
    // Each run in a simulation of its own, as two runs of the program.
    auto run = [] {
        Simulation sim;
        sim.params.articulatorNoise = 0.05;
        // Taken before the agents are made, so the total includes the four draws for their
        // positions.
        const std::uint64_t start = sim.random.drawCount();
        Agent a(sim);
        Agent b(sim);
        for (int game = 0; game < 300; ++game) {
            // The agents take turns as speaker, with b speaking in game 0.
            if (game % 2)
                playImitationGame(sim, a, b);
            else
                playImitationGame(sim, b, a);
        }
        // Five numbers per phoneme, those of a before those of b, then the draw count and the step
        // size of a. The check of the draw count below relies on its being second from the end.
        std::vector<double> state;
        for (const Agent* agent : {&a, &b})
            for (int k = 0; k < agent->phonemeCount(); ++k) {
                const Phoneme& p = agent->phonemes.at(k);
                state.insert(state.end(), {p.position, p.height, p.rounding, double(p.useCount), double(p.successCount)});
            }
        state.push_back(double(sim.random.drawCount() - start));
        state.push_back(a.stepSize);
        return state;
    };
    const std::vector<double> first = run();
    const std::vector<double> second = run();
    EXPECT_EQ(first, second);
    // The result of this run as it stands: a change of any rule, or of the
    // order of the draws, changes it.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2], 4882.0);  // draws
    EXPECT_EQ(digestOf(first), 0xb48fe9ec92cab83eu);

}

}  // namespace
