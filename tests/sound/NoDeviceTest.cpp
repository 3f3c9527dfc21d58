/*
 * Checks that playing without a sound device reports one error per play and changes neither the
 * simulation nor the player. main points the sound libraries at servers that do not exist, and the
 * test skips itself if the machine has a sound card of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Random.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/PortAudioOutput.h"
#include "sound/VowelPlayer.h"

namespace fs = std::filesystem;

namespace {

// Looks for ALSA's PCM device nodes, such as pcmC0D0p. With the error_code, a missing /dev/snd
// gives an empty loop and so false, not an exception.
bool machineHasSoundCard() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}

TEST(NoSoundDevice, EveryPlayReportsOnceAndTheProgramGoesOn) {
    Simulation sim;
    if (machineHasSoundCard()) GTEST_SKIP() << "this machine has a sound card, so there is no way to have no device";
    std::vector<std::string> messages;
    PortAudioOutput output([&](const std::string& m) { messages.push_back(m); });
    setAudioOutput(&output);

    VowelPlayer player;
    const FormantVector f = articulationToFormants(0.5, 0, 0);
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    // Copied after setFormants, so a later difference can only come from play.
    const VowelPlayer before = player;
    sim.pulseCountdown = 0;
    const auto draws = sim.random.drawCount();

    player.play(sim, 0.3, 120.0);
    // Comparing the whole list also catches a second message from the same play.
    EXPECT_EQ(messages, (std::vector<std::string>{"No sound devices available"}));
    player.play(sim, 0.3, 140.0);
    EXPECT_EQ(messages, (std::vector<std::string>{"No sound devices available", "No sound devices available"}));

    // Nothing was rendered.
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_EQ(sim.pulseCountdown, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(player.resonator(i).prev1, before.resonator(i).prev1);
        EXPECT_EQ(player.resonator(i).prev2, before.resonator(i).prev2);
    }
    setAudioOutput(nullptr);
}

}  // namespace

// The sound libraries read where to find devices from the environment once,
// so this process cuts them off before anything starts: no sound server and
// no JACK server.
int main(int argc, char** argv) {
    // The final 1 replaces a value inherited from the shell, which could otherwise lead to a real
    // server.
    setenv("PULSE_SERVER", "unix:/nonexistent/nolva-no-sound-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", "nolva-no-sound-server", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
