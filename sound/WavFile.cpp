#include "sound/WavFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "sound/VowelPlayer.h"

namespace {

constexpr std::size_t headerBytes = 44;

void putU16(std::vector<unsigned char>& bytes, std::uint16_t v) {
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
}

void putU32(std::vector<unsigned char>& bytes, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(v >> shift));
}

void putTag(std::vector<unsigned char>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

std::string reason(const std::string& what, const std::string& path, int code) {
    return what + " " + path + ": " + std::strerror(code);
}

using SampleSource = std::function<std::vector<std::int16_t>()>;

// A name beside the target that no other file has: "x" mode never
// overwrites, so a user's file that happens to carry the name survives.
std::FILE* createTemporary(const std::string& path, std::string& temporary) {
    static unsigned serial = 0;
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(stamp) + "-" + std::to_string(serial++);
        errno = 0;
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Opens the temporary file before asking for the samples, so a file that
// cannot be written costs no draws from the shared generator.
bool writeWav(const std::string& path, const SampleSource& source, std::string& error) {
    std::string temporary;
    std::FILE* file = createTemporary(path, temporary);
    if (file == nullptr) {
        error = reason("Cannot write", path, errno != 0 ? errno : EEXIST);
        return false;
    }
    auto fail = [&](const std::string& message) {
        std::fclose(file);
        std::remove(temporary.c_str());
        error = message;
        return false;
    };

    std::vector<std::int16_t> samples;
    std::vector<unsigned char> bytes;
    try {
        samples = source();
        if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - headerBytes) / 2)
            return fail("Too many samples for a WAV file");
        const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
        bytes.reserve(headerBytes + dataBytes);
        putTag(bytes, "RIFF");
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
        return fail("Out of memory");
    }

    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
        const int code = errno != 0 ? errno : EIO;
        return fail(reason("Cannot write", path, code));
    }
    if (std::fclose(file) != 0) {
        const int code = errno != 0 ? errno : EIO;
        std::remove(temporary.c_str());
        error = reason("Cannot write", path, code);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        std::remove(temporary.c_str());
        error = reason("Cannot replace", path, code);
        return false;
    }
    return true;
}

}  // namespace

bool writeWavFile(const std::string& path, const std::int16_t* samples, std::size_t count,
                  std::string& error) {
    return writeWav(
        path, [&] { return std::vector<std::int16_t>(samples, samples + count); }, error);
}

bool writeVowelWav(const std::string& path, double position, double height, double rounding,
                   std::string& error) {
    return writeWav(
        path,
        [&] {
            VowelPlayer player = playerForArticulation(position, height, rounding);
            std::vector<std::int16_t> samples(
                static_cast<std::size_t>(sampleCount(inspectedVowelDuration)));
            player.renderSamples(inspectedVowelDuration, inspectedVowelPitch, samples.data());
            return samples;
        },
        error);
}
