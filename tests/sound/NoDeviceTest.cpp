#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/Random.h"
#include "model/Synthesiser.h"
#include "sound/PortAudioOutput.h"
#include "sound/VowelPlayer.h"

namespace fs = std::filesystem;

namespace {

TEST(NoSoundDevice, EveryPlayReportsOnceAndTheProgramGoesOn) {
    std::vector<std::string> messages;
    PortAudioOutput output([&](const std::string& m) { messages.push_back(m); });
    setAudioOutput(&output);

    VowelPlayer player;
    const FormantVector f = articulationToFormants(0.5, 0, 0);
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    const VowelPlayer before = player;
    pulseCountdown = 0;
    const auto draws = randomDrawCount();

    player.play(0.3, 120.0);
    EXPECT_EQ(messages, (std::vector<std::string>{"No sound devices available"}));
    player.play(0.3, 140.0);
    EXPECT_EQ(messages, (std::vector<std::string>{"No sound devices available", "No sound devices available"}));

    // Nothing was rendered.
    EXPECT_EQ(randomDrawCount(), draws);
    EXPECT_EQ(pulseCountdown, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(player.resonator(i).prev1, before.resonator(i).prev1);
        EXPECT_EQ(player.resonator(i).prev2, before.resonator(i).prev2);
    }
    setAudioOutput(nullptr);
}

}  // namespace

// The sound libraries read where to find devices from the environment once,
// so this process cuts them off before anything starts: no sound server, an
// ALSA configuration without devices (even if the machine has a sound card),
// no JACK server.
int main(int argc, char** argv) {
    const fs::path emptyConfig = fs::temp_directory_path() / "nolva-no-sound-devices.conf";
    { std::ofstream(emptyConfig) << "# no devices\n"; }
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
    setenv("PULSE_SERVER", "unix:/nonexistent/nolva-no-sound-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", "nolva-no-sound-server", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fs::remove(emptyConfig);
    return result;
}
