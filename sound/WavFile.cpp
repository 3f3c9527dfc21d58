/*
 * Turns samples into a complete WAV image in memory and hands it to a FileReplacement. Both public
 * functions give writeWav a callable that produces the samples; writeWav opens the target, runs
 * the callable, lays out header and data as bytes, then writes and commits. Nothing reaches the
 * file object until the whole image exists, so running out of memory or exceeding the size limit
 * ends the job before any write. Only the vowel route touches the Simulation, through
 * renderSamples.
 */
#include "sound/WavFile.h"

#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "io/FileReplacement.h"
#include "sound/VowelPlayer.h"

namespace {

// 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header: 12 + 24 + 8 = 44.
constexpr std::size_t headerBytes = 44;

// Shifts put the low byte first on any host, as WAV requires: the sample -2 is 0xFFFE and goes out
// as FE FF.
void putU16(std::vector<unsigned char>& bytes, std::uint16_t v) {
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
}

void putU32(std::vector<unsigned char>& bytes, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(v >> shift));
}

// Copies exactly four characters and no terminating zero, hence the trailing space in "fmt ".
void putTag(std::vector<unsigned char>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

using SampleSource = std::function<std::vector<std::int16_t>()>;

// Opens the file before asking for the samples, so a file that cannot be
// written costs no draws from the shared generator.
bool writeWav(const std::string& path, const SampleSource& source, std::string& error) {
    FileReplacement file;
    if (!file.open(path, error)) return false;

    std::vector<std::int16_t> samples;
    std::vector<unsigned char> bytes;
    try {
        samples = source();
        // Keeps every 32-bit size field from wrapping: at most (4294967295 - 44) / 2 = 2147483625
        // samples pass.
        if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - headerBytes) / 2) {
            error = "Too many samples for a WAV file";
            return false;
        }
        const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
        bytes.reserve(headerBytes + dataBytes);
        putTag(bytes, "RIFF");
        // The RIFF size leaves out its own tag and size field, so 44 - 8 = 36. The 0.3 s vowel has
        // 3307 samples, 6614 data bytes, and stores 6650 here.
        putU32(bytes, 36 + dataBytes);
        putTag(bytes, "WAVE");
        putTag(bytes, "fmt ");
        putU32(bytes, 16);               // size of the format chunk
        putU16(bytes, 1);                // PCM
        putU16(bytes, 1);                // mono
        putU32(bytes, sampleRate);
        putU32(bytes, sampleRate * 2);   // bytes per second
        putU16(bytes, 2);                // bytes per sample frame
        putU16(bytes, 16);               // bits per sample
        putTag(bytes, "data");
        putU32(bytes, dataBytes);
        for (std::int16_t s : samples) putU16(bytes, static_cast<std::uint16_t>(s));
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
        return false;
    }
    // The && matters: commit must not run after a failed write.
    return file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error) &&
           file.commit(error);
}

}  // namespace

bool writeWavFile(const std::string& path, const std::int16_t* samples, std::size_t count,
                  std::string& error) {
    // Capturing by reference is enough, because writeWav calls the source before it returns.
    return writeWav(
        path, [&] { return std::vector<std::int16_t>(samples, samples + count); }, error);
}

bool writeVowelWav(Simulation& sim, const std::string& path, double position, double height, double rounding,
                   std::string& error) {
    return writeWav(
        path,
        [&] {
            // A new player starts with silent resonators, so only the pulse timing depends on what
            // sim did before.
            VowelPlayer player = playerForArticulation(position, height, rounding);
            std::vector<std::int16_t> samples(
                static_cast<std::size_t>(sampleCount(inspectedVowelDuration)));
            player.renderSamples(sim, inspectedVowelDuration, inspectedVowelPitch, samples.data());
            return samples;
        },
        error);
}
