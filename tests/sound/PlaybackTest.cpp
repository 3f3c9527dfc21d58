/*
 * Plays two vowels through PortAudio into a PulseAudio null sink and looks for them, sample for
 * sample, in what parec records from the sink's monitor. SetUp has to point PULSE_SINK at the sink
 * before the output opens a stream. The test first renders the expected samples, rewinds the
 * simulation, starts the recorder and only then plays, since sound from before the recording could
 * not be found in it. Without a private sound server the test is skipped.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "model/Random.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/PortAudioOutput.h"
#include "sound/VowelPlayer.h"
#include "tests/support/SinkRecorder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where `sound` occurs sample for sample in `recording` at or after `from`, or -1.
long findExactly(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& sound, long from) {
    // Signed sizes let a recording shorter than the sound give no start at all instead of wrapping
    // round. With 5000 samples recorded and a sound of 3307, the last start tried is 1693.
    for (long at = from; at + static_cast<long>(sound.size()) <= static_cast<long>(recording.size()); ++at) {
        std::size_t i = 0;
        while (i < sound.size() && recording[at + i] == sound[i]) ++i;
        if (i == sound.size()) return at;
    }
    return -1;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sharedSink = std::getenv("NOLVA_TEST_SINK");
        if (sharedSink == nullptr || *sharedSink == '\0')
            GTEST_SKIP() << "NOLVA_TEST_SINK is not set: no private sound server is running "
                            "(run `make test`, or source tools/test-services.sh first)";
        // A null sink of our own, so sounds other tests play at the same time
        // cannot mix into the recording. Streams of this process go there.
        const std::string name = "nolva_playback_" + std::to_string(getpid());
        // Rate, channels and format are those of the rendered samples, so the sink needs no
        // conversion that would spoil an exact match. pactl prints the module's index, which
        // TearDown needs for unloading; if it fails, runAndRead gives an empty string and the
        // shared sink is used.
        module_ = runAndRead("pactl load-module module-null-sink sink_name=" + name +
                             " rate=11025 channels=1 format=s16le norewinds=1");
        const std::string sink = module_.empty() ? std::string(sharedSink) : name;
        setenv("PULSE_SINK", sink.c_str(), 1);
        monitor_ = sink + ".monitor";
        dir_ = fs::temp_directory_path() / ("nolva-playback-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        setAudioOutput(nullptr);
        // TearDown also runs after a skip, when module_ and dir_ are still empty.
        if (!module_.empty()) runAndRead("pactl unload-module " + module_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string module_, monitor_;
    fs::path dir_;
};

TEST_F(PlaybackTest, BothVowelsOfAGameReachTheOutputSampleForSample) {
    Simulation sim;
    std::vector<std::string> messages;
    PortAudioOutput output([&](const std::string& m) { messages.push_back(m); });
    setAudioOutput(&output);

    VowelPlayer player;
    const FormantVector speaker = articulationToFormants(0.5, 0, 0);
    const FormantVector hearer = articulationToFormants(0, 1, 0);

    // What the two sounds must be, rendered beforehand from the same state.
    sim.random.setState(2024);
    sim.pulseCountdown = 0;
    VowelPlayer reference = player;
    std::vector<std::int16_t> first(3307), second(3307);
    reference.setFormants(speaker.F1, speaker.F2, speaker.F3, speaker.F4);
    // The second vowel goes on from the countdown, generator and memories the first leaves behind,
    // so one player renders both in playing order.
    reference.renderSamples(sim, 0.3, 120.0, first.data());
    reference.setFormants(hearer.F1, hearer.F2, hearer.F3, hearer.F4);
    reference.renderSamples(sim, 0.3, 140.0, second.data());
    const int countdownAfter = sim.pulseCountdown;
    const std::uint32_t stateAfter = sim.random.state();
    sim.random.setState(2024);
    sim.pulseCountdown = 0;

    Recorder recorder(monitor_, dir_ / "rec.raw");
    ASSERT_TRUE(recorder.running()) << "parec could not be started";
    ASSERT_TRUE(recorder.waitUntilRecording()) << "parec records nothing from " << monitor_;

    player.setFormants(speaker.F1, speaker.F2, speaker.F3, speaker.F4);
    player.play(sim, 0.3, 120.0);
    player.setFormants(hearer.F1, hearer.F2, hearer.F3, hearer.F4);
    player.play(sim, 0.3, 140.0);
    // messages.front() is evaluated only when the check fails, that is, when there is a message.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(sim.pulseCountdown, countdownAfter);
    EXPECT_EQ(sim.random.state(), stateAfter);

    // The speaker's vowel, then the hearer's after it, each whole.
    long firstAt = -1, secondAt = -1;
    // Samples can reach the file after play has returned, so the search is repeated as it grows.
    // Starting the second search at firstAt + 3307 rules out an overlap.
    const bool heard = recorder.waitFor([&](const std::vector<std::int16_t>& recording) {
        firstAt = findExactly(recording, first, 0);
        secondAt = firstAt < 0 ? -1 : findExactly(recording, second, firstAt + 3307);
        return secondAt >= 0;
    });
    const std::vector<std::int16_t> recording = recorder.stop();
    // These three checks stop the test before a -1 can enter the iterator arithmetic below.
    ASSERT_GT(recording.size(), 0u) << "nothing was recorded from " << monitor_;
    ASSERT_GE(firstAt, 0) << "the speaker's vowel is not in the " << recording.size() << " recorded samples";
    ASSERT_TRUE(heard) << "the hearer's vowel is not in the recording after the speaker's";
    // Nothing else sounds between the two: the first was heard to its end
    // before the second began.
    const auto between = std::find_if(recording.begin() + firstAt + 3307, recording.begin() + secondAt,
                                      [](std::int16_t sample) { return sample != 0; });
    EXPECT_EQ(between, recording.begin() + secondAt)
        << "sound between the vowels at sample " << (between - recording.begin());
}

}  // namespace
