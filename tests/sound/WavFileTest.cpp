/*
 * Reads WAV files back as raw bytes and checks them against the layout and the sound they should
 * hold. The helpers turn bytes at fixed offsets into little-endian numbers, four-letter tags and
 * samples, so the checks do not go through the writer's own code. The tests cover the header,
 * failed writes, replacing an existing file, and the vowel writer, whose output is compared with a
 * second rendering from the same generator state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/Phoneme.h"
#include "model/Simulation.h"
#include "model/Random.h"
#include "model/Synthesiser.h"
#include "sound/VowelPlayer.h"
#include "sound/WavFile.h"
#include "tests/support/TempDirTest.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lowest byte comes first: 11 2B 00 00 in hex reads as 0x2B11, which is 11025. The top byte is
// made unsigned before its shift, since a byte promotes to int and 0x80 or more shifted by 24
// would not fit in one.
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag(const std::vector<unsigned char>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

// The samples start after a 44-byte header, two bytes apiece, so 6614 data bytes give 3307 values.
// A file shorter than 44 bytes would make the unsigned subtraction wrap; the tests assert the
// exact size first.
std::vector<std::int16_t> samplesOf(const std::vector<unsigned char>& b) {
    std::vector<std::int16_t> s((b.size() - 44) / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(u16(b, 44 + 2 * i));
    return s;
}

using WavFileTest = TempDirTest;

TEST_F(WavFileTest, WritesA16BitMonoPcmFileAt11025Hz) {
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    std::string error;
    ASSERT_TRUE(writeWavFile(path("x.wav"), samples.data(), samples.size(), error)) << error;
    const auto b = readBytes(path("x.wav"));
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(tag(b, 0), "RIFF");
    // The RIFF size counts what follows the first 8 bytes: 36 bytes of header and 6 samples of 2
    // bytes, 48 together.
    EXPECT_EQ(u32(b, 4), 36u + 12u);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);      // PCM
    EXPECT_EQ(u16(b, 22), 1);      // mono
    EXPECT_EQ(u32(b, 24), 11025u);
    EXPECT_EQ(u32(b, 28), 22050u);
    EXPECT_EQ(u16(b, 32), 2);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(u32(b, 40), 12u);
    EXPECT_EQ(samplesOf(b), samples);
}

TEST_F(WavFileTest, FailureLeavesNoLeftovers) {
    const std::vector<std::int16_t> samples(1000, 7);
    std::string error;

    // A write that fails part-way is a row of the table of hostile targets
    // that save, dump and WAV output share; here the paths that cannot be
    // made at all. A directory in the way:
    fs::create_directories(path("taken/inside"));
    EXPECT_FALSE(writeWavFile(path("taken"), samples.data(), samples.size(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(path("taken/inside")));

    error.clear();
    EXPECT_FALSE(writeWavFile(path("missing/x.wav"), samples.data(), samples.size(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // No temporary file is left behind by any of them.
    std::vector<std::string> left;
    // Directory order is unspecified, hence the sort. Hidden names are listed too, so a temporary
    // file under a dotted name would be found.
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"taken"}));
}

TEST_F(WavFileTest, ReplacesAnEarlierFileAndLeavesNeighboursAlone) {
    {
        // The unnamed streams close at the end of their statements, so both files are complete
        // before the writer runs.
        std::ofstream(path("x.wav")) << "earlier";
        std::ofstream(path("x.wav.part")) << "someone's";
    }
    const std::int16_t one = 1;
    std::string error;
    ASSERT_TRUE(writeWavFile(path("x.wav"), &one, 1, error)) << error;
    EXPECT_EQ(readBytes(path("x.wav")).size(), 46u);
    EXPECT_EQ(readBytes(path("x.wav.part")).size(), 9u);
}

TEST_F(WavFileTest, VowelFileHoldsWhatPlayWouldPlay) {
    Simulation sim;
    sim.random.setState(777);
    sim.pulseCountdown = 0;
    const auto draws = sim.random.drawCount();
    std::string error;
    ASSERT_TRUE(writeVowelWav(sim, path("i.wav"), 0.0, 1.0, 0.0, error)) << error;
    const auto used = sim.random.drawCount() - draws;
    const int countdownAfter = sim.pulseCountdown;

    sim.random.setState(777);
    sim.pulseCountdown = 0;
    const FormantVector f = synthesise(Phoneme('a', 0.0, 1.0, 0.0));
    VowelPlayer player;
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    // 0.3 s at 11025 Hz is 3307.5 samples, truncated to 3307; at 2 bytes each that is the 6614
    // bytes expected below.
    std::vector<std::int16_t> expected(3307);
    player.renderSamples(sim, 0.3, 120.0, expected.data());

    const auto b = readBytes(path("i.wav"));
    ASSERT_EQ(b.size(), 44u + 6614u);
    EXPECT_EQ(samplesOf(b), expected);
    // The draw count runs on across setState, so taking off the count before the first rendering
    // and that rendering's own draws leaves the second's.
    EXPECT_EQ(sim.random.drawCount() - draws - used, used);
    EXPECT_EQ(sim.pulseCountdown, countdownAfter);
}

TEST_F(WavFileTest, VowelFileThatCannotBeWrittenDrawsNothing) {
    Simulation sim;
    // With the countdown at zero the first rendered sample would draw a jitter value and reload
    // the countdown, so rendering ahead of the failure would show in the checks below.
    sim.pulseCountdown = 0;
    const auto draws = sim.random.drawCount();
    std::string error;
    EXPECT_FALSE(writeVowelWav(sim, path("missing/i.wav"), 0.0, 1.0, 0.0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_EQ(sim.pulseCountdown, 0);
}

}  // namespace
