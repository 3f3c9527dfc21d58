/*
 * Drives VowelPlayer::play against a device that only keeps notes, so the order of calls, the
 * samples handed over and the holding time can be checked without sound hardware. PlayTest warms a
 * player up and takes a snapshot; a test then registers a RecordingOutput, calls play and compares
 * the notes and the player's state with the snapshot. A replaced operator new can refuse one size
 * of allocation, which makes play fail between opening and writing. The registered output and the
 * refused size outlive a test, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/AudioOutput.h"
#include "sound/VowelPlayer.h"

// Lets a test make exactly one allocation size fail, to reach the
// out-of-memory path of play without exhausting the machine.
namespace {
std::size_t failingAllocationSize = 0;
}

// These replace the global pair, so malloc/free match; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // Only an exact match is refused, so strings and vectors of other sizes still get their
    // memory; 0 switches this off.
    if (failingAllocationSize != 0 && size == failingAllocationSize) throw std::bad_alloc();
    // malloc(0) may return null, which would be taken for exhausted memory, hence at least one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

// Records what play asks of the device.
class RecordingOutput : public AudioOutput {
public:
    RecordingOutput() : AudioOutput([this](const std::string& m) { messages.push_back(m); }) {}

    bool open() override {
        calls.push_back("open");
        if (!openSucceeds) reportError("Device unavailable");
        return openSucceeds;
    }
    void write(const std::int16_t* s, std::size_t count) override {
        calls.push_back("write");
        // Taken before the copy, so the time copying takes does not loosen the upper bound on
        // heldUntil.
        writeStarted = Clock::now();
        samples.assign(s, s + count);
    }
    void close() override { calls.push_back("close"); }
    // Notes how long the caller would be held, without holding it.
    void waitUntil(Clock::time_point until) override {
        calls.push_back("wait");
        heldUntil = until;
    }

    bool openSucceeds = true;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::int16_t> samples;
    Clock::time_point writeStarted{}, heldUntil{};
};

// Compares the last output and the two memories of the five resonators exactly. Coefficients are
// left out, so retuning alone makes no difference.
bool sameMemories(const VowelPlayer& a, const VowelPlayer& b) {
    for (int i = 0; i < 5; ++i) {
        const Resonator &x = a.resonator(i), &y = b.resonator(i);
        if (x.out != y.out || x.prev1 != y.prev1 || x.prev2 != y.prev2) return false;
    }
    return true;
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.random.setState(4242);
        sim.pulseCountdown = 17;
        const FormantVector f = articulationToFormants(0, 1, 0);
        player.setFormants(f.F1, f.F2, f.F3, f.F4);
        std::vector<std::int16_t> warmUp(100);
        // The extra half sample keeps rounding from cutting the length to 99 samples. With the
        // countdown at 17, a pulse falls at sample 17 of the 100, so the snapshot's memories are
        // not zero and differ from those of a fresh player.
        player.renderSamples(sim, 100.5 / 11025, 120.0, warmUp.data());
        before = player;
        countdownBefore = sim.pulseCountdown;
        stateBefore = sim.random.state();
        drawsBefore = sim.random.drawCount();
    }
    void TearDown() override {
        // The test's output is a local and already destroyed here, so the pointer to it must go.
        setAudioOutput(nullptr);
        failingAllocationSize = 0;
    }

    void expectNothingRendered() {
        EXPECT_TRUE(sameMemories(player, before));
        EXPECT_EQ(sim.pulseCountdown, countdownBefore);
        EXPECT_EQ(sim.random.drawCount(), drawsBefore);
    }

    Simulation sim;
    VowelPlayer player, before;
    int countdownBefore = 0;
    std::uint32_t stateBefore = 0;
    std::uint64_t drawsBefore = 0;
};

TEST_F(PlayTest, WithoutAnOutputNothingHappens) {
    player.play(sim, 0.3, 120.0);
    expectNothingRendered();
}

TEST_F(PlayTest, PlaysTheRenderedSamplesAndHoldsForTwiceTheLength) {
    RecordingOutput output;
    setAudioOutput(&output);
    const auto called = Clock::now();
    player.play(sim, 0.3, 120.0);

    EXPECT_EQ(output.calls, (std::vector<std::string>{"open", "write", "wait", "close"}));
    EXPECT_TRUE(output.messages.empty());
    ASSERT_EQ(output.samples.size(), 3307u);
    EXPECT_EQ(output.samples.size() * sizeof(std::int16_t), 6614u);

    // Exactly what rendering from the same state gives.
    const int countdownAfter = sim.pulseCountdown;
    // The generator and countdown go back to the snapshot, and before still has its memories.
    // Rendering through it brings it to where player should now be, so afterwards it is no longer
    // the snapshot.
    sim.random.setState(stateBefore);
    sim.pulseCountdown = countdownBefore;
    std::vector<std::int16_t> expected(3307);
    before.renderSamples(sim, 0.3, 120.0, expected.data());
    EXPECT_EQ(output.samples, expected);
    EXPECT_EQ(sim.pulseCountdown, countdownAfter);
    EXPECT_TRUE(sameMemories(player, before));

    // Held for twice the length from the moment the sound starts, which lies
    // between the call and the write: the bounds are exact whatever the load.
    EXPECT_GE(output.heldUntil - called, std::chrono::milliseconds(600));
    EXPECT_LE(output.heldUntil - output.writeStarted, std::chrono::milliseconds(600));
}

TEST_F(PlayTest, FailedOpenRendersNothingAndTheNextPlayTriesAgain) {
    RecordingOutput output;
    output.openSucceeds = false;
    setAudioOutput(&output);
    player.play(sim, 0.3, 120.0);
    player.play(sim, 0.3, 140.0);
    EXPECT_EQ(output.calls, (std::vector<std::string>{"open", "open"}));
    EXPECT_EQ(output.messages, (std::vector<std::string>{"Device unavailable", "Device unavailable"}));
    expectNothingRendered();
}

TEST_F(PlayTest, BufferThatCannotBeAllocatedIsReportedAndTheDeviceClosed) {
    RecordingOutput output;
    setAudioOutput(&output);
    // 0.3 s x 11025 = 3307.5, cut to 3307 samples of 2 bytes: 6614 bytes. The length passed to
    // play and this number have to change together.
    failingAllocationSize = 6614;
    player.play(sim, 0.3, 120.0);
    failingAllocationSize = 0;
    EXPECT_EQ(output.calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(output.messages, (std::vector<std::string>{"Out of memory"}));
    expectNothingRendered();
}

TEST(AudioOutputReporter, WithoutReporterTheMessageGoesToStandardError) {
    RecordingOutput output;
    output.setErrorReporter({});
    testing::internal::CaptureStderr();
    output.reportError("No sound devices available");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Audio Error: No sound devices available\n");
}

}  // namespace
