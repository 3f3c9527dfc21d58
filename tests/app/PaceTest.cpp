// The pace of continuous play and Multiple: the games wait for their time and
// are the same games, to the byte, as an unpaced run's; at a slow pace each
// game is marked and sounded.

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <atomic>
#include <sstream>
#include <string>

#include "AppTestSupport.h"
#include "app/GameSound.h"
#include "app/MainFrm.h"
#include "app/Pace.h"
#include "app/Resource.h"
#include "app/Vornix.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "sound/AudioOutput.h"
#include "sound/VowelPlayer.h"
#include "views/GameMark.h"

namespace {

using namespace std::chrono_literals;
using Clock = Pacer::Clock;

TEST(Pacer, ThePositionsRunFromOneGameASecondToUnpacedOnALogScale)
{
    const struct {
        int position;
        double rate;
    } cases[] = {
        {0, 1.0}, {3, 1.8}, {12, 10.0}, {13, 12.0}, {24, 100.0}, {36, 1000.0}, {59, 83000.0}, {60, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PaceControl::rateAt(c.position), c.rate) << c.position;
        EXPECT_EQ(PaceControl::positionOf(c.rate), c.position) << c.rate;
    }
    for (int p = 0; p <= PaceControl::fastestPosition; ++p) {
        EXPECT_EQ(PaceControl::positionOf(PaceControl::rateAt(p)), p);
        if (p > 0 && p < PaceControl::fastestPosition) {
            EXPECT_GT(PaceControl::rateAt(p), PaceControl::rateAt(p - 1));
        }
    }
}

TEST(Pacer, AGameIsDueEveryOneOverTheRateAndABacklogIsDropped)
{
    Pacer pacer;
    const Clock::time_point t0{};
    EXPECT_TRUE(pacer.mayPlay(t0));  // unpaced: always
    pacer.setRate(10.0);
    EXPECT_TRUE(pacer.mayPlay(t0));  // the first game at once
    EXPECT_FALSE(pacer.mayPlay(t0 + 50ms));
    EXPECT_EQ(pacer.untilNext(t0 + 50ms), Clock::duration(50ms));
    EXPECT_TRUE(pacer.mayPlay(t0 + 100ms));
    EXPECT_FALSE(pacer.mayPlay(t0 + 150ms));
    // Behind by a little: the games catch up.
    EXPECT_TRUE(pacer.mayPlay(t0 + 310ms));
    EXPECT_TRUE(pacer.mayPlay(t0 + 310ms));
    EXPECT_FALSE(pacer.mayPlay(t0 + 310ms));
    // After a long pause the pace starts afresh: one game now, the next later.
    EXPECT_TRUE(pacer.mayPlay(t0 + 10s));
    EXPECT_FALSE(pacer.mayPlay(t0 + 10s + 20ms));
    EXPECT_EQ(pacer.untilNext(t0 + 10s + 20ms), Clock::duration(80ms));
}

// An output that keeps what it is given instead of sounding it.
class RecordingOutput : public AudioOutput {
public:
    bool open() override
    {
        std::lock_guard<std::mutex> lock(m);
        ++opened;
        return true;
    }
    void write(const std::int16_t*, std::size_t count) override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            written.push_back(count);
        }
        // A device takes as long to play the samples as they last.
        if (inRealTime)
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(count) * 1000000 / sampleRate));
    }
    std::atomic<bool> inRealTime{false};
    void close() override {}
    std::size_t openCount()
    {
        std::lock_guard<std::mutex> lock(m);
        return opened;
    }

private:
    std::mutex m;
    std::size_t opened = 0;
    std::vector<std::size_t> written;
};

std::string savedBytes(CVornixDoc& doc, const std::string& path)
{
    std::string error;
    EXPECT_TRUE(doc.OnSaveDocument(path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class PaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState(sim);
        QSettings().remove(QStringLiteral("Pace"));
        ASSERT_TRUE(app.InitInstance());
        setAudioOutput(&output);
    }
    void TearDown() override
    {
        setAudioOutput(nullptr);
        QSettings().remove(QStringLiteral("Pace"));
    }

    CMainFrame& frame() { return *app.mainFrame(); }

    // A new document made with the generator started at a given state, as a
    // new window makes it.
    CVornixDoc* newDocument(std::uint32_t seed)
    {
        sim.random.setState(seed);
        return frame().OnFileNew();
    }

    // The same games without a window and without a pace: the reference.
    std::string unpacedBytes(std::uint32_t seed, long long games, std::uint32_t& stateAfter)
    {
        sim.random.setState(seed);
        CVornixDoc doc{sim};
        EXPECT_TRUE(doc.OnNewDocument());
        sim.params.numberOfCycles = static_cast<int>(games);
        doc.OnGamesMultiple();
        stateAfter = sim.random.state();
        return savedBytes(doc, dir.filePath(QStringLiteral("reference.nolva")).toStdString());
    }

    QTemporaryDir dir;
    RecordingOutput output;
    ModalScript script;
    CVornixApp app;
    Simulation& sim = app.simulation();
};

}  // namespace

TEST_F(PaceTest, PacedContinuousPlayPlaysTheGamesOfAnUnpacedRunAndMarksAndSoundsThem)
{
    frame().pace().setPosition(PaceControl::positionOf(3.0));
    frame().pace().setSoundSwitch(true);
    CVornixDoc* doc = newDocument(4242);
    ASSERT_NE(doc, nullptr);
    const auto started = Clock::now();
    frame().action(ID_GAMES_CONTINUOUS)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->gamesPlayed >= 3; }, 10000));
    frame().action(ID_GAMES_CONTINUOUS)->trigger();
    const long long games = doc->gamesPlayed;
    // Three games a second: the third waited about two thirds of a second.
    EXPECT_GE(Clock::now() - started, 600ms);
    // Marked, in this document, and sounded (each game: a vowel, a pause,
    // the other vowel, a pause).
    EXPECT_EQ(gameMark().document, doc);
    EXPECT_GE(output.openCount(), 1u);
    const std::uint32_t state = sim.random.state();
    std::uint32_t referenceState = 0;
    const std::string reference = unpacedBytes(4242, games, referenceState);
    EXPECT_EQ(savedBytes(*doc, dir.filePath(QStringLiteral("paced.nolva")).toStdString()), reference);
    EXPECT_EQ(state, referenceState);
    // The mark fades once play has stopped.
    EXPECT_TRUE(QTest::qWaitFor([] { return gameMark().document == nullptr; }, 10000));
}

TEST_F(PaceTest, APacedBatchTakesItsTimeAndEndsWithTheUnpacedResult)
{
    frame().pace().setPosition(PaceControl::positionOf(150.0));
    CVornixDoc* doc = newDocument(99);
    sim.params.numberOfCycles = 60;
    const auto started = Clock::now();
    frame().action(ID_GAMES_MULTIPLE)->trigger();
    EXPECT_GE(Clock::now() - started, 300ms);  // 60 games at 150 a second
    EXPECT_EQ(doc->gamesPlayed, 60);
    const std::uint32_t state = sim.random.state();
    std::uint32_t referenceState = 0;
    const std::string reference = unpacedBytes(99, 60, referenceState);
    EXPECT_EQ(savedBytes(*doc, dir.filePath(QStringLiteral("paced.nolva")).toStdString()), reference);
    EXPECT_EQ(state, referenceState);
}

TEST_F(PaceTest, WithSoundEachGameEveryGameIsHeardInContinuousPlayAndInABatch)
{
    // Four games a second, and a game's two vowels with their pauses last
    // 1.2 s: every game waits until the one before has been heard.
    output.inRealTime = true;
    frame().pace().setPosition(PaceControl::positionOf(PaceControl::soundingRate));
    frame().pace().setSoundSwitch(true);
    CVornixDoc* doc = newDocument(31);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->soundOn);
    frame().action(ID_GAMES_CONTINUOUS)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.openCount() >= 3; }, 20000));
    frame().action(ID_GAMES_CONTINUOUS)->trigger();
    EXPECT_EQ(static_cast<long long>(output.openCount()), doc->gamesPlayed);

    // A paced batch waits alike.
    const std::size_t heardBefore = output.openCount();
    const long long playedBefore = doc->gamesPlayed;
    sim.params.numberOfCycles = 3;
    frame().action(ID_GAMES_MULTIPLE)->trigger();
    EXPECT_EQ(doc->gamesPlayed, playedBefore + 3);
    EXPECT_EQ(output.openCount() - heardBefore, 3u);
}

TEST_F(PaceTest, SoundingAGameLeavesTheGeneratorAsItWas)
{
    CVornixDoc* doc = newDocument(7);
    sim.params.numberOfCycles = 20;
    doc->OnGamesMultiple();
    const std::uint32_t state = sim.random.state();
    const int countdown = sim.pulseCountdown;
    std::vector<std::int16_t> speaker, hearer;
    renderGameVowels(*doc, speaker, hearer);
    EXPECT_FALSE(speaker.empty());
    EXPECT_FALSE(hearer.empty());
    EXPECT_NE(speaker, hearer);
    EXPECT_EQ(sim.random.state(), state);
    EXPECT_EQ(sim.pulseCountdown, countdown);
}

TEST_F(PaceTest, TheSpeedAndTheSoundSwitchAreKeptInTheSettings)
{
    frame().pace().setPosition(PaceControl::positionOf(10.0));
    frame().pace().setSoundSwitch(true);
    auto* figure = frame().findChild<QLabel*>(QStringLiteral("speedFigure"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->text(), QStringLiteral("10 games/s"));
    frame().pace().setPosition(0);
    EXPECT_EQ(figure->text(), QStringLiteral("1 game/s"));
    // The slider and the menu move together.
    auto* slider = frame().findChild<QSlider*>(QStringLiteral("speedSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(PaceControl::fastestPosition);
    EXPECT_EQ(figure->text(), QStringLiteral("fastest"));
    EXPECT_FALSE(frame().pace().pacer().paced());
    slider->setValue(PaceControl::positionOf(10.0));
    // Written once the slider has come to rest, without closing the window.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QSettings().value(QStringLiteral("Pace/position")).toInt() == PaceControl::positionOf(10.0); },
        5000));

    CVornixApp second;
    ASSERT_TRUE(second.InitInstance());
    EXPECT_EQ(second.mainFrame()->pace().position(), PaceControl::positionOf(10.0));
    EXPECT_TRUE(second.mainFrame()->pace().soundSwitch());
    EXPECT_TRUE(second.mainFrame()->pace().soundAction()->isChecked());
}
