/*
 * Plays games on a small document and checks who takes part, who is born or dies, what is counted,
 * logged and played, and how many random draws a step takes. The fixture starts each test with a
 * new document of twenty agents and counts the refreshes its views are told of. Many expectations
 * come from the generator: a test saves its state or draw count, lets the document act, then
 * repeats the draws by hand or in a second document. The documents of a test share one sim, so its
 * state and parameters have to be put back before a run is repeated.
 */
#include "DocumentTestSupport.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "document/Nolvadoc.h"
#include "model/VowelSymbol.h"
#include "sound/AudioOutput.h"
#include "tests/support/Digest.h"

namespace {

class GameCycle : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc.OnNewDocument();
        doc.addViewListener([this] { ++refreshes; });
        refreshes = 0;
    }

    // Views are not counted: the cut is the test's set-up, not the game's.
    void keepAgents(int n)
    {
        const int counted = refreshes;
        keepFirstAgents(doc, n);
        refreshes = counted;
    }

    int logLines() const
    {
        const std::string log = readFile(sim.log.path());
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // Sets the generator so that its next raw value is raw: one step back
    // from the state (raw << 16), by the multiplier's inverse modulo 2^32.
    void setNextRaw(int raw)
    {
        // raw has to lie in 0 to 32767. The low 16 bits do not show in the raw value, so they can
        // be zero. The subtraction below may go under zero, which unsigned arithmetic wraps modulo
        // 2^32 as the inverse needs.
        const std::uint32_t next = static_cast<std::uint32_t>(raw) << 16;
        sim.random.setState((next - 2531011u) * 0xb9b33155u);
        ASSERT_EQ(peekRandom(), raw);
    }

    // The next raw value of the generator, without taking it.
    int peekRandom()
    {
        // The state is put back afterwards, so the document's next draw yields the value returned
        // here.
        const auto state = sim.random.state();
        const int value = sim.random.next();
        sim.random.setState(state);
        return value;
    }

    CVornixDoc doc{sim};
    int refreshes = 0;
};

TEST_F(GameCycle, SingleRecordsTheGameOfTwoNewAgents)
{
    doc.OnGamesSingle();
    ASSERT_GE(doc.speakerIndex, 0);
    ASSERT_GE(doc.hearerIndex, 0);
    EXPECT_NE(doc.speakerIndex, doc.hearerIndex);
    // A speaker with one phoneme always finds it again.
    EXPECT_EQ(doc.lastResult, 1);
    // The average starts at 1.0, and a success keeps it there: 0.9 * 1.0 + 0.1 * 1 = 1.0.
    EXPECT_EQ(doc.averageSuccess, 1.0);
    EXPECT_EQ(doc.speakerPhonemeCount, 1);
    EXPECT_EQ(doc.hearerPhonemeCount, 1);
    const Agent& speaker = doc.population().at(doc.speakerIndex);
    const Agent& hearer = doc.population().at(doc.hearerIndex);
    EXPECT_EQ(doc.speakerSymbol, vowelSymbol(speaker.phonemes.at(0)));
    EXPECT_EQ(doc.hearerSymbol, vowelSymbol(hearer.phonemes.at(0)));
    EXPECT_EQ(speaker.phonemes.at(0).origin, 's');
    EXPECT_EQ(hearer.phonemes.at(0).origin, 'i');
    EXPECT_EQ(doc.agentCountChange, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(GameCycle, AverageSuccessFollowsEveryResult)
{
    double expected = 1.0;
    for (int i = 0; i < 200; ++i) {
        doc.OnGamesSingle();
        // Compared exactly, so the same weights have to be applied to doubles in the same way.
        // From 1.0, a result of 0 gives 0.9 and a following 1 gives 0.91.
        expected = 0.9 * expected + 0.1 * doc.lastResult;
        ASSERT_EQ(doc.averageSuccess, expected) << "game " << i;
    }
}

TEST_F(GameCycle, SoundWithoutAnOutputDrawsNothing)
{
    const auto state = sim.random.state();
    doc.soundOn = 1;
    doc.OnGamesSingle();
    const auto withSound = sim.random.state();

    CVornixDoc other{sim};
    // State 1 is the state the fixture's document was made from. The assertion below confirms that
    // the second document leaves the generator where the first did; without that, comparing the
    // states after the games would prove nothing.
    sim.random.setState(1);
    other.OnNewDocument();
    ASSERT_EQ(sim.random.state(), state);
    other.soundOn = 0;
    other.OnGamesSingle();
    EXPECT_EQ(sim.random.state(), withSound);
}

// An output that only counts what it is asked to play.
class CountingOutput : public AudioOutput {
public:
    bool open() override
    {
        ++opened;
        return true;
    }
    void write(const std::int16_t*, std::size_t count) override { samples.push_back(count); }
    void close() override {}

    int opened = 0;
    std::vector<std::size_t> samples;
};

TEST_F(GameCycle, SingleGamePlaysSpeakerThenHearerUnlessCleanedAway)
{
    CountingOutput output;
    // The output is a local object, so the pointer has to be taken back with
    // setAudioOutput(nullptr) before the test ends.
    setAudioOutput(&output);
    doc.OnGamesSingle();
    EXPECT_EQ(output.opened, 2);
    EXPECT_EQ(output.samples, (std::vector<std::size_t>{3307, 3307}));

    // A clean-up that removes every used phoneme leaves both partners
    // without the phoneme they used: nothing is played, nothing fails.
    doc.OnNewDocument();
    sim.params.probCleanUp = 1.0;
    sim.params.cleanUpMinUses = 0;
    sim.params.qualityLimit = 1.5;
    doc.OnGamesSingle();
    setAudioOutput(nullptr);
    EXPECT_EQ(doc.population().at(doc.speakerIndex).phonemeCount(), 0);
    EXPECT_EQ(output.opened, 2);

    doc.soundOn = 0;
    setAudioOutput(&output);
    doc.OnNewDocument();
    doc.soundOn = 0;
    doc.OnGamesSingle();
    setAudioOutput(nullptr);
    EXPECT_EQ(output.opened, 2);
}

TEST_F(GameCycle, BirthComesFirstAndDrawsThePosition)
{
    sim.params.chanceOfNewAgent = 1.0;
    const auto state = sim.random.state();
    doc.OnGamesSingle();
    ASSERT_EQ(doc.population().getCount(), 21);
    EXPECT_EQ(doc.agentCountChange, 1);

    // Going back to the saved state and drawing in the same order gives the newborn's place: one
    // draw for the birth, then x, then y, each scaled to 0 to 10. The newborn is appended, so it
    // has index 20.
    sim.random.setState(state);
    sim.random.uniformDraw();  // the birth draw
    const double x = sim.random.uniformDraw() * 10;
    const double y = sim.random.uniformDraw() * 10;
    EXPECT_EQ(doc.population().at(20).posX, x);
    EXPECT_EQ(doc.population().at(20).posY, y);
}

TEST_F(GameCycle, MultipleCountsBirthsOverTheWholeBatchAndRefreshesOnce)
{
    sim.params.chanceOfNewAgent = 1.0;
    sim.params.numberOfCycles = 100;
    doc.logGames = 1;
    doc.OnGamesMultiple();
    // Every game brings a birth: 20 + 100 = 120. The change reported is the sum over the batch,
    // not the 1 of the last game.
    EXPECT_EQ(doc.population().getCount(), 120);
    EXPECT_EQ(doc.agentCountChange, 100);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(logLines(), 100);
}

TEST_F(GameCycle, BothPartnersDieAndTheBystanderRemains)
{
    // Try several starts so both orders of speaker and hearer occur.
    std::set<bool> speakerFirst;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        sim.random.setState(seed);
        doc.OnNewDocument();
        keepAgents(3);
        sim.params.chanceOfDying = 1.0;
        double bystanderX = 0;
        // Identify the bystander after the game through the recorded indices.
        doc.OnGamesSingle();
        ASSERT_EQ(doc.population().getCount(), 1) << "seed " << seed;
        EXPECT_EQ(doc.agentCountChange, -2);
        // The three indices add up to 3, so taking away the two partners leaves the third: speaker
        // 2 and hearer 0 leave 1. The recorded indices are those from before the deaths.
        const int bystander = 3 - doc.speakerIndex - doc.hearerIndex;
        sim.random.setState(seed);
        // The same seed builds the same agents again; this copy plays no game, so it still holds
        // the bystander at its old index.
        CVornixDoc replay{sim};
        replay.OnNewDocument();
        keepFirstAgents(replay, 3);
        bystanderX = replay.population().at(bystander).posX;
        EXPECT_EQ(doc.population().at(0).posX, bystanderX) << "seed " << seed;
        speakerFirst.insert(doc.speakerIndex < doc.hearerIndex);
    }
    EXPECT_EQ(speakerFirst.size(), 2u);
}

TEST_F(GameCycle, MultipleReportsProgressAfterEveryGame)
{
    struct Call {
        int done, total, refreshes, logLines;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // Refreshes and log lines are read at the moment of the call, which is what shows the order of
    // events within the batch.
    doc.batchProgress = [&](int done, int total) { calls.push_back({done, total, refreshes, logLines()}); };
    doc.logGames = 1;
    sim.params.numberOfCycles = 3;
    doc.OnGamesMultiple();
    // Each call comes after its game is logged and before the one refresh.
    EXPECT_EQ(calls, (std::vector<Call>{{1, 3, 0, 1}, {2, 3, 0, 2}, {3, 3, 0, 3}}));
    EXPECT_EQ(refreshes, 1);

    // Games that cannot be played still count towards the batch.
    calls.clear();
    keepAgents(1);
    sim.params.numberOfCycles = 2;
    doc.OnGamesMultiple();
    EXPECT_EQ(calls, (std::vector<Call>{{1, 2, 1, 3}, {2, 2, 1, 3}}));

    // Single and continuous play are no batches.
    keepAgents(0);
    doc.OnNewDocument();
    calls.clear();
    doc.OnGamesSingle();
    doc.continuousPlay = 1;
    doc.continuousStep();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GameCycle, TwoAgentsNeverDie)
{
    keepAgents(2);
    sim.params.chanceOfDying = 1.0;
    sim.params.numberOfCycles = 50;
    // With exactly two agents, even a certain death is passed over. Three agents can still drop to
    // one in a single game, as BothPartnersDieAndTheBystanderRemains shows, so the size is not
    // checked again between the two deaths.
    doc.OnGamesMultiple();
    EXPECT_EQ(doc.population().getCount(), 2);
    EXPECT_EQ(doc.agentCountChange, 0);
}

TEST_F(GameCycle, AStoppedBatchKeepsItsGamesAndTellsTheViewsOnce)
{
    // Hides the fixture's counter of the same name; this one starts with the batch.
    int refreshes = 0;
    doc.addViewListener([&] { ++refreshes; });
    doc.SetModifiedFlag(false);
    sim.params.numberOfCycles = 1000;
    doc.batchProgress = [this](int done, int) {
        // The request comes from inside the callback, after game 37 has been counted, so that game
        // stands and game 38 is not played.
        if (done == 37)
            doc.stopBatch();
    };
    doc.OnGamesMultiple();
    EXPECT_EQ(doc.gamesPlayed, 37);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(doc.IsModified());

    // The request ended that batch only.
    doc.batchProgress = nullptr;
    sim.params.numberOfCycles = 10;
    doc.OnGamesMultiple();
    // gamesPlayed runs on across batches: 37 + 10 = 47.
    EXPECT_EQ(doc.gamesPlayed, 47);
}

TEST_F(GameCycle, FewerThanTwoAgentsPlayNoGame)
{
    keepAgents(1);
    doc.logGames = 1;
    const Agent before = doc.population().at(0);

    struct Driver {
        const char* name;
        std::function<void(CVornixDoc&)> run;
        // The birth draw comes before the check for a pair, so each attempt takes one draw even
        // when no game follows: 7 for a batch of 7.
        std::uint64_t draws;
    };
    const Driver drivers[] = {
        {"single", [](CVornixDoc& d) { d.OnGamesSingle(); }, 1},
        {"multiple", [](CVornixDoc& d) { d.simulation().params.numberOfCycles = 7; d.OnGamesMultiple(); }, 7},
        {"step", [](CVornixDoc& d) { d.continuousPlay = 1; d.continuousStep(); }, 1},
    };
    for (const auto& driver : drivers) {
        const auto draws = sim.random.drawCount();
        driver.run(doc);
        EXPECT_EQ(sim.random.drawCount() - draws, driver.draws) << driver.name;
        EXPECT_EQ(doc.speakerIndex, -1) << driver.name;
        EXPECT_EQ(doc.averageSuccess, 1.0) << driver.name;
        EXPECT_EQ(doc.population().getCount(), 1) << driver.name;
        EXPECT_EQ(doc.population().at(0).age, before.age) << driver.name;
    }
    EXPECT_EQ(logLines(), 0);

    // A birth can make a pair again, and then the game is played.
    sim.params.chanceOfNewAgent = 1.0;
    doc.OnGamesSingle();
    EXPECT_EQ(doc.population().getCount(), 2);
    EXPECT_GE(doc.speakerIndex, 0);
    EXPECT_EQ(logLines(), 1);
}

TEST_F(GameCycle, ContinuousStepDoesNothingWhileOff)
{
    const auto draws = sim.random.drawCount();
    doc.continuousStep();
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(doc.speakerIndex, -1);

    doc.OnContinuous();
    doc.continuousStep();
    EXPECT_GE(doc.speakerIndex, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 1);
    doc.OnContinuous();
    EXPECT_EQ(doc.continuousPlay, 0);
}

TEST_F(GameCycle, RunsAreRepeatable)
{
    const auto drawsBefore = sim.random.drawCount();
    sim.params.chanceOfNewAgent = 0.05;
    sim.params.chanceOfDying = 0.02;
    sim.params.speedOfAging = 0.01;
    sim.params.numberOfCycles = 2000;
    doc.OnGamesMultiple();
    // Taken before the second run, which counts on the same generator.
    const auto draws = sim.random.drawCount() - drawsBefore;
    std::string first;
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("first"), error)) << error;
    first = readFile(path("first"));

    // Parameters and state go back before the new document is made, since making it already draws
    // from the generator.
    sim.params = Parameters{};
    sim.random.setState(1);
    CVornixDoc again{sim};
    again.OnNewDocument();
    sim.params.chanceOfNewAgent = 0.05;
    sim.params.chanceOfDying = 0.02;
    sim.params.speedOfAging = 0.01;
    sim.params.numberOfCycles = 2000;
    again.OnGamesMultiple();
    ASSERT_TRUE(again.OnSaveDocument(path("second"), error)) << error;
    EXPECT_EQ(readFile(path("second")), first);
    EXPECT_EQ(again.averageSuccess, doc.averageSuccess);

    // The result of this run as it stands: a change of any rule, or of the
    // order of the draws, changes it.
    EXPECT_EQ(doc.population().getCount(), 39);
    EXPECT_EQ(doc.averageSuccess, 0.76258115788669711);
    EXPECT_EQ(draws, 44593u);
    EXPECT_EQ(digestOf(first), 0x819d314c8bb906cfu);
}

TEST_F(GameCycle, PartnerIsNeverTheSpeaker)
{
    for (int i = 0; i < 500; ++i) {
        const int speaker = sim.random.indexDraw(20);
        const int hearer = doc.choosePartner(speaker);
        ASSERT_NE(hearer, speaker);
        ASSERT_GE(hearer, 0);
        ASSERT_LT(hearer, 20);
    }
}

TEST_F(GameCycle, WithoutDistanceImportanceTheDrawPicksByPlainCount)
{
    sim.params.distanceImportance = 0.0;
    for (int i = 0; i < 300; ++i) {
        const int speaker = i % 20;
        const int raw = peekRandom();
        // 19 candidates of weight 1: the first k whose running sum k+1 >= r.
        const double r = raw * 19.0 / 32768;
        int k = 0;
        while (k + 1 < r)
            ++k;
        // Candidates are counted without the speaker, so from the speaker on the index is one
        // higher. Raw 16384 gives r = 9.5 and k = 9: agent 10 for speaker 5, agent 9 for speaker
        // 12.
        const int expected = k < speaker ? k : k + 1;
        // Read after the peek, which takes a value of its own.
        const auto draws = sim.random.drawCount();
        ASSERT_EQ(doc.choosePartner(speaker), expected) << "raw " << raw;
        ASSERT_EQ(sim.random.drawCount() - draws, 1u);
    }
}

// Where partner choice lands for a given raw draw, worked out apart from the
// program: weight (1 / (d + threshold))^importance per candidate, r = raw *
// total / 32768, the first candidate whose running sum reaches r. The raws
// are the last and first of each candidate's stretch.
TEST_F(GameCycle, PartnerDrawLandsWhereTheRunningSumsSay)
{
    struct Place {
        double x, y;
    };
    // Seen from (5,5) with threshold 1.5 and importance 2, the weights are 1/5.7426^2 = 0.030323,
    // 1/2.5^2 = 0.16 and 1/6.5^2 = 0.023669, in all 0.213992. The first stretch ends at raw 32768
    // * 0.030323 / 0.213992, about 4643.3, so 4643 still falls to agent 0 and 4644 to agent 2.
    const std::vector<Place> apart = {{2, 2}, {5, 5}, {5, 6}, {8, 9}};
    const std::vector<Place> onSpot = {{2, 2}, {5, 5}, {5, 5}, {8, 9}};
    const std::vector<Place> twoOnSpot = {{2, 2}, {5, 5}, {5, 5}, {8, 9}, {5, 5}};
    // Distances from (1,1) are about 11.3 and 0.5, so the weights at importance 10 are about 3e-11
    // and 2^10 = 1024. Raw 1 gives r = 0.03125, already beyond the first.
    const std::vector<Place> farAndNear = {{1, 1}, {9, 9}, {1.5, 1}};
    struct Case {
        const char* name;
        const std::vector<Place>& places;
        int speaker;
        double threshold, importance;
        int raw, expected;
    };
    const Case cases[] = {
        {"threshold 1.5", apart, 1, 1.5, 2.0, 0, 0},
        {"threshold 1.5", apart, 1, 1.5, 2.0, 4643, 0},
        {"threshold 1.5", apart, 1, 1.5, 2.0, 4644, 2},
        {"threshold 1.5", apart, 1, 1.5, 2.0, 29143, 2},
        {"threshold 1.5", apart, 1, 1.5, 2.0, 29144, 3},
        {"threshold 1.5", apart, 1, 1.5, 2.0, 32767, 3},
        // A threshold keeps the weight of an agent on the speaker's spot finite.
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 0, 0},
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 1993, 0},
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 1994, 2},
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 31211, 2},
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 31212, 3},
        {"threshold 1.5, on the spot", onSpot, 1, 1.5, 2.0, 32767, 3},
        // Without one, the first agent on the spot takes every draw.
        {"two on the spot", twoOnSpot, 1, 0.0, 2.0, 0, 2},
        {"two on the spot", twoOnSpot, 1, 0.0, 2.0, 32767, 2},
        {"importance 0", apart, 1, 0.0, 0.0, 0, 0},
        {"importance 0", apart, 1, 0.0, 0.0, 10922, 0},
        {"importance 0", apart, 1, 0.0, 0.0, 10923, 2},
        {"importance 0", apart, 1, 0.0, 0.0, 21845, 2},
        {"importance 0", apart, 1, 0.0, 0.0, 21846, 3},
        {"importance 0", apart, 1, 0.0, 0.0, 32767, 3},
        // The far agent's weight is tiny, yet it reaches r = 0.
        {"importance 10", farAndNear, 0, 0.0, 10.0, 0, 1},
        {"importance 10", farAndNear, 0, 0.0, 10.0, 1, 2},
        {"importance 10", farAndNear, 0, 0.0, 10.0, 32767, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", raw " + std::to_string(c.raw));
        // Starting from nobody gives the agents the indices of their places, which speaker and
        // expected refer to.
        keepAgents(0);
        for (const Place& place : c.places) {
            Agent agent(sim);
            agent.posX = place.x;
            agent.posY = place.y;
            doc.addAgent(agent);
        }
        sim.params.distanceThreshold = c.threshold;
        sim.params.distanceImportance = c.importance;
        // Planted last, because a draw made while adding the agents would use it up.
        setNextRaw(c.raw);
        const auto draws = sim.random.drawCount();
        EXPECT_EQ(doc.choosePartner(c.speaker), c.expected);
        EXPECT_EQ(sim.random.drawCount() - draws, 1u);
    }
}

// Only a sum that is not a number leaves every running sum short of r; the
// draw then ends on the last candidate.
TEST_F(GameCycle, PartnerDrawThatNoSumReachesTakesTheLastCandidate)
{
    keepAgents(4);
    // Agent 0 is the first candidate for both speakers below, so its NaN weight makes every
    // running sum NaN, and a comparison with NaN is false.
    doc.moveAgent(0, std::numeric_limits<double>::quiet_NaN(), doc.population().at(0).posY);
    for (int raw : {0, 16384, 32767}) {
        setNextRaw(raw);
        EXPECT_EQ(doc.choosePartner(1), 3) << "raw " << raw;
        setNextRaw(raw);
        EXPECT_EQ(doc.choosePartner(3), 2) << "raw " << raw;
    }
}

TEST_F(GameCycle, NoPartnerWithoutCandidates)
{
    keepAgents(1);
    const auto draws = sim.random.drawCount();
    // -1 means no partner; it is returned without a draw, so the sequence of later games is not
    // shifted.
    EXPECT_EQ(doc.choosePartner(0), -1);
    EXPECT_EQ(sim.random.drawCount(), draws);
}

TEST_F(GameCycle, AddAndRemoveAgent)
{
    const auto state = sim.random.state();
    doc.OnAgentAdd();
    ASSERT_EQ(doc.population().getCount(), 21);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);
    sim.random.setState(state);
    const double x = sim.random.uniformDraw() * 10;
    EXPECT_EQ(doc.population().at(20).posX, x);

    doc.SetModifiedFlag(false);
    for (int missing : {21, -1, 1000}) {
        doc.removeAgent(missing);  // names no agent: nothing changes
        EXPECT_EQ(doc.population().getCount(), 21);
        EXPECT_FALSE(doc.IsModified()) << missing;
        EXPECT_EQ(refreshes, 0);
    }
    // Later agents move down to close the gap, so indices kept from before a removal no longer
    // fit.
    const double secondX = doc.population().at(1).posX;
    doc.removeAgent(0);
    EXPECT_EQ(doc.population().getCount(), 20);
    EXPECT_EQ(doc.population().at(0).posX, secondX);
}

}  // namespace
