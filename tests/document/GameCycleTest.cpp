#include "DocumentTestSupport.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "document/Nolvadoc.h"
#include "model/VowelSymbol.h"
#include "sound/AudioOutput.h"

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

    // Keeps only the first n agents.
    void keepAgents(int n)
    {
        while (doc.population.getCount() > n)
            doc.population.removeAt(doc.population.getCount() - 1);
    }

    int logLines() const
    {
        const std::string log = readFile(GameLog::instance().path());
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // The next raw value of the generator, without taking it.
    static int peekRandom()
    {
        const auto state = randomState();
        const int value = nextRandom();
        setRandomState(state);
        return value;
    }

    CVornixDoc doc;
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
    EXPECT_EQ(doc.averageSuccess, 1.0);
    EXPECT_EQ(doc.speakerPhonemeCount, 1);
    EXPECT_EQ(doc.hearerPhonemeCount, 1);
    const Agent& speaker = doc.population.at(doc.speakerIndex);
    const Agent& hearer = doc.population.at(doc.hearerIndex);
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
        expected = 0.9 * expected + 0.1 * doc.lastResult;
        ASSERT_EQ(doc.averageSuccess, expected) << "game " << i;
    }
}

TEST_F(GameCycle, SoundWithoutAnOutputDrawsNothing)
{
    const auto state = randomState();
    doc.soundOn = 1;
    doc.OnGamesSingle();
    const auto withSound = randomState();

    CVornixDoc other;
    setRandomState(1);
    other.OnNewDocument();
    ASSERT_EQ(randomState(), state);
    other.soundOn = 0;
    other.OnGamesSingle();
    EXPECT_EQ(randomState(), withSound);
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
    setAudioOutput(&output);
    doc.OnGamesSingle();
    EXPECT_EQ(output.opened, 2);
    EXPECT_EQ(output.samples, (std::vector<std::size_t>{3307, 3307}));

    // A clean-up that removes every used phoneme leaves both partners
    // without the phoneme they used: nothing is played, nothing fails.
    doc.OnNewDocument();
    params.probCleanUp = 1.0;
    params.cleanUpMinUses = 0;
    params.qualityLimit = 1.5;
    doc.OnGamesSingle();
    setAudioOutput(nullptr);
    EXPECT_EQ(doc.population.at(doc.speakerIndex).phonemeCount(), 0);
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
    params.chanceOfNewAgent = 1.0;
    const auto state = randomState();
    doc.OnGamesSingle();
    ASSERT_EQ(doc.population.getCount(), 21);
    EXPECT_EQ(doc.agentCountChange, 1);

    setRandomState(state);
    uniformDraw();  // the birth draw
    const double x = uniformDraw() * 10;
    const double y = uniformDraw() * 10;
    EXPECT_EQ(doc.population.at(20).posX, x);
    EXPECT_EQ(doc.population.at(20).posY, y);
}

TEST_F(GameCycle, MultipleCountsBirthsOverTheWholeBatchAndRefreshesOnce)
{
    params.chanceOfNewAgent = 1.0;
    params.numberOfCycles = 100;
    doc.logGames = 1;
    doc.OnGamesMultiple();
    EXPECT_EQ(doc.population.getCount(), 120);
    EXPECT_EQ(doc.agentCountChange, 100);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(logLines(), 100);
}

TEST_F(GameCycle, BothPartnersDieAndTheBystanderRemains)
{
    // Try several starts so both orders of speaker and hearer occur.
    std::set<bool> speakerFirst;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        setRandomState(seed);
        doc.OnNewDocument();
        keepAgents(3);
        params.chanceOfDying = 1.0;
        double bystanderX = 0;
        // Identify the bystander after the game through the recorded indices.
        doc.OnGamesSingle();
        ASSERT_EQ(doc.population.getCount(), 1) << "seed " << seed;
        EXPECT_EQ(doc.agentCountChange, -2);
        const int bystander = 3 - doc.speakerIndex - doc.hearerIndex;
        setRandomState(seed);
        CVornixDoc replay;
        replay.OnNewDocument();
        while (replay.population.getCount() > 3)
            replay.population.removeAt(3);
        bystanderX = replay.population.at(bystander).posX;
        EXPECT_EQ(doc.population.at(0).posX, bystanderX) << "seed " << seed;
        speakerFirst.insert(doc.speakerIndex < doc.hearerIndex);
    }
    EXPECT_EQ(speakerFirst.size(), 2u);
}

TEST_F(GameCycle, TwoAgentsNeverDie)
{
    keepAgents(2);
    params.chanceOfDying = 1.0;
    params.numberOfCycles = 50;
    doc.OnGamesMultiple();
    EXPECT_EQ(doc.population.getCount(), 2);
    EXPECT_EQ(doc.agentCountChange, 0);
}

TEST_F(GameCycle, FewerThanTwoAgentsPlayNoGame)
{
    keepAgents(1);
    doc.logGames = 1;
    const Agent before = doc.population.at(0);

    struct Driver {
        const char* name;
        std::function<void(CVornixDoc&)> run;
        std::uint64_t draws;
    };
    const Driver drivers[] = {
        {"single", [](CVornixDoc& d) { d.OnGamesSingle(); }, 1},
        {"multiple", [](CVornixDoc& d) { params.numberOfCycles = 7; d.OnGamesMultiple(); }, 7},
        {"step", [](CVornixDoc& d) { d.continuousPlay = 1; d.continuousStep(); }, 1},
    };
    for (const auto& driver : drivers) {
        const auto draws = randomDrawCount();
        driver.run(doc);
        EXPECT_EQ(randomDrawCount() - draws, driver.draws) << driver.name;
        EXPECT_EQ(doc.speakerIndex, -1) << driver.name;
        EXPECT_EQ(doc.averageSuccess, 1.0) << driver.name;
        EXPECT_EQ(doc.population.getCount(), 1) << driver.name;
        EXPECT_EQ(doc.population.at(0).age, before.age) << driver.name;
    }
    EXPECT_EQ(logLines(), 0);

    // A birth can make a pair again, and then the game is played.
    params.chanceOfNewAgent = 1.0;
    doc.OnGamesSingle();
    EXPECT_EQ(doc.population.getCount(), 2);
    EXPECT_GE(doc.speakerIndex, 0);
    EXPECT_EQ(logLines(), 1);
}

TEST_F(GameCycle, ContinuousStepDoesNothingWhileOff)
{
    const auto draws = randomDrawCount();
    EXPECT_TRUE(doc.continuousStep());
    EXPECT_EQ(randomDrawCount(), draws);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);

    doc.OnContinuous();
    EXPECT_TRUE(doc.continuousStep());
    EXPECT_GE(doc.speakerIndex, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 1);
    doc.OnContinuous();
    EXPECT_EQ(doc.continuousPlay, 0);
}

TEST_F(GameCycle, RunsAreRepeatable)
{
    params.chanceOfNewAgent = 0.05;
    params.chanceOfDying = 0.02;
    params.speedOfAging = 0.01;
    params.numberOfCycles = 2000;
    doc.OnGamesMultiple();
    std::string first;
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("first"), error)) << error;
    first = readFile(path("first"));

    resetParametersToStartup();
    setRandomState(1);
    CVornixDoc again;
    again.OnNewDocument();
    params.chanceOfNewAgent = 0.05;
    params.chanceOfDying = 0.02;
    params.speedOfAging = 0.01;
    params.numberOfCycles = 2000;
    again.OnGamesMultiple();
    ASSERT_TRUE(again.OnSaveDocument(path("second"), error)) << error;
    EXPECT_EQ(readFile(path("second")), first);
    EXPECT_EQ(again.averageSuccess, doc.averageSuccess);
}

TEST_F(GameCycle, PartnerIsNeverTheSpeaker)
{
    for (int i = 0; i < 500; ++i) {
        const int speaker = indexDraw(20);
        const int hearer = doc.choosePartner(speaker);
        ASSERT_NE(hearer, speaker);
        ASSERT_GE(hearer, 0);
        ASSERT_LT(hearer, 20);
    }
}

TEST_F(GameCycle, WithoutDistanceImportanceTheDrawPicksByPlainCount)
{
    params.distanceImportance = 0.0;
    for (int i = 0; i < 300; ++i) {
        const int speaker = i % 20;
        const int raw = peekRandom();
        // 19 candidates of weight 1: the first k whose running sum k+1 >= r.
        const double r = raw * 19.0 / 32768;
        int k = 0;
        while (k + 1 < r)
            ++k;
        const int expected = k < speaker ? k : k + 1;
        const auto draws = randomDrawCount();
        ASSERT_EQ(doc.choosePartner(speaker), expected) << "raw " << raw;
        ASSERT_EQ(randomDrawCount() - draws, 1u);
    }
}

TEST_F(GameCycle, AnAgentOnTheSpeakersSpotIsChosenFirst)
{
    params.distanceThreshold = 0.0;
    Agent& speaker = doc.population.at(2);
    for (int i : {7, 11}) {
        doc.population.at(i).posX = speaker.posX;
        doc.population.at(i).posY = speaker.posY;
    }
    for (int i = 0; i < 20; ++i) {
        const auto draws = randomDrawCount();
        EXPECT_EQ(doc.choosePartner(2), 7);
        EXPECT_EQ(randomDrawCount() - draws, 1u);
    }
}

TEST_F(GameCycle, StrongDistanceImportancePicksTheNearest)
{
    keepAgents(3);
    doc.population.at(0).posX = 1.0;
    doc.population.at(0).posY = 1.0;
    doc.population.at(1).posX = 9.0;
    doc.population.at(1).posY = 9.0;
    doc.population.at(2).posX = 1.5;
    doc.population.at(2).posY = 1.0;
    params.distanceImportance = 10.0;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(doc.choosePartner(0), 2);
}

TEST_F(GameCycle, NoPartnerWithoutCandidates)
{
    keepAgents(1);
    const auto draws = randomDrawCount();
    EXPECT_EQ(doc.choosePartner(0), -1);
    EXPECT_EQ(randomDrawCount(), draws);
}

TEST_F(GameCycle, AddAndRemoveAgent)
{
    const auto state = randomState();
    doc.OnAgentAdd();
    ASSERT_EQ(doc.population.getCount(), 21);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 0);
    setRandomState(state);
    const double x = uniformDraw() * 10;
    EXPECT_EQ(doc.population.at(20).posX, x);

    doc.SetModifiedFlag(false);
    doc.removeAgent(21);  // one past the end: nothing removed, still modified
    EXPECT_EQ(doc.population.getCount(), 21);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(refreshes, 1);
    const double secondX = doc.population.at(1).posX;
    doc.removeAgent(0);
    EXPECT_EQ(doc.population.getCount(), 20);
    EXPECT_EQ(doc.population.at(0).posX, secondX);
}

}  // namespace
