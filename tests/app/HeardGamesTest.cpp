// What is heard of paced play with Sound Each Game on: the window plays to
// a null sink of the private sound server, parec records its monitor, and
// the vowels in the recording are counted against the games played. A
// process of its own, because the sound libraries read PULSE_SINK once.
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "AppTestSupport.h"
#include "app/MainFrm.h"
#include "app/Pace.h"
#include "app/Resource.h"
#include "app/Vornix.h"
#include "document/Nolvadoc.h"
#include "sound/PortAudioOutput.h"
#include "sound/VowelPlayer.h"
#include "tests/support/SinkRecorder.h"

namespace {

// A vowel is a stretch of sound; the pause after each lasts 0.3 s, so a
// tenth of a second of silence ends one.
int vowelsIn(const std::vector<std::int16_t>& samples)
{
    constexpr int loud = 200;
    constexpr std::size_t pause = sampleRate / 10;
    int vowels = 0;
    std::size_t quietFor = pause;
    for (const std::int16_t s : samples) {
        if (s > loud || s < -loud) {
            if (quietFor >= pause)
                ++vowels;
            quietFor = 0;
        } else {
            ++quietFor;
        }
    }
    return vowels;
}

class HeardGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* sharedSink = std::getenv("NOLVA_TEST_SINK");
        if (sharedSink == nullptr || *sharedSink == '\0')
            GTEST_SKIP() << "NOLVA_TEST_SINK is not set: no private sound server is running "
                            "(run `make test`, or source tools/test-services.sh first)";
        // A sink of this test's own: nothing another test plays mixes in.
        const std::string name = "nolva_heard_" + std::to_string(getpid());
        module = runAndRead("pactl load-module module-null-sink sink_name=" + name +
                            " rate=11025 channels=1 format=s16le norewinds=1");
        const std::string sink = module.empty() ? std::string(sharedSink) : name;
        setenv("PULSE_SINK", sink.c_str(), 1);
        monitor = sink + ".monitor";
        dir = std::filesystem::temp_directory_path() / ("nolva-heard-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        resetProgramState(app.simulation());
        QSettings().remove(QStringLiteral("Pace"));
        // Made once PULSE_SINK is set; it outlives the window, whose last
        // sound may still be playing when a test ends.
        output.emplace([this](const std::string& m) { messages.push_back(m); });
        setAudioOutput(&*output);
    }
    void TearDown() override
    {
        setAudioOutput(nullptr);
        QSettings().remove(QStringLiteral("Pace"));
        if (!module.empty())
            runAndRead("pactl unload-module " + module);
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    std::string module;
    std::string monitor;
    std::filesystem::path dir;
    std::vector<std::string> messages;
    std::optional<PortAudioOutput> output;
    ModalScript script;
    CVornixApp app;
};

}  // namespace

TEST_F(HeardGames, WithSoundEachGameEveryGameOfContinuousPlayIsHeard)
{
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.mainFrame();
    // Four games a second; a game sounds for 1.2 s.
    frame.pace().setPosition(PaceControl::positionOf(PaceControl::soundingRate));
    frame.pace().setSoundSwitch(true);

    Recorder recorder(monitor, dir / "rec.raw");
    ASSERT_TRUE(recorder.running()) << "parec could not be started";
    ASSERT_TRUE(recorder.waitUntilRecording()) << "parec records nothing from " << monitor;

    CVornixDoc* doc = frame.OnFileNew();
    ASSERT_NE(doc, nullptr);
    frame.action(ID_GAMES_CONTINUOUS)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->gamesPlayed >= 3; }, 20000));
    frame.action(ID_GAMES_CONTINUOUS)->trigger();
    const long long games = doc->gamesPlayed;
    // Each game: the speaker's vowel and the hearer's.
    EXPECT_TRUE(recorder.waitFor([&](const std::vector<std::int16_t>& s) { return vowelsIn(s) >= 2 * games; }))
        << vowelsIn(recorder.stop()) << " vowels heard of " << games << " games";
    EXPECT_EQ(vowelsIn(recorder.stop()), 2 * games);
    EXPECT_TRUE(messages.empty()) << messages.front();
}
