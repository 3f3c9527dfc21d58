// Fuzz target for the checkpoint reader: no input may crash, leak or hang it,
// whatever it accepts writes back to the bytes it came from, and a document
// opened from it plays on. Built twice: as it is, and with the checksum of
// every input made right before it is read (NOLVA_FUZZ_FIX_CHECKSUM), since
// otherwise almost every mutation is refused for its checksum alone and the
// checks of the fields behind it are never reached.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/Checkpoint.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"
#include "tests/fuzz/Scratch.h"

namespace {

constexpr int gamesPlayed = 8;

// The document opens a checkpoint from a file, as the runner does: one file
// per fuzzing process, written again for every input.
std::string scratchPath;

std::string bytesOf(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
#if NOLVA_FUZZ_FIX_CHECKSUM
    constexpr std::size_t versionEnd = sizeof checkpointMagic + 4;
    if (bytes.size() >= versionEnd + 8 && bytes[sizeof checkpointMagic] != 1) {
        std::uint64_t sum = checkpointChecksum(reinterpret_cast<const unsigned char*>(bytes.data()), size - 8);
        for (std::size_t i = size - 8; i < size; ++i, sum >>= 8)
            bytes[i] = static_cast<char>(sum & 0xFFu);
    }
#endif
    return bytes;
}

bool read(const std::string& bytes, CheckpointContents& contents, std::string& error)
{
    return readCheckpoint(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), contents, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's own checks of what it remembers, as in the tests.
    setenv("NOLVA_SELF_CHECKS", "1", 0);
    scratchPath = fuzzScratchPath(checkpointExtension);
    std::atexit([] { std::remove(scratchPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = bytesOf(data, size);
    CheckpointContents contents;
    std::string error;
    if (!read(bytes, contents, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // The current version writes back byte for byte; an older one once
    // written in the current layout stays as it is written.
    const std::string written = writeCheckpoint(contents);
    const bool current = bytes.compare(sizeof checkpointMagic, 4, written, sizeof checkpointMagic, 4) == 0;
    if (current && written != bytes)
        std::abort();
    CheckpointContents again;
    if (!read(written, again, error) || writeCheckpoint(again) != written)
        std::abort();

    // What the reader accepts is a state the program can go on from.
    writeFuzzScratch(scratchPath, written);
    Simulation sim;
    CVornixDoc doc{sim};
    if (!doc.OnOpenDocument(scratchPath, error))
        std::abort();
    for (int k = 0; k < gamesPlayed; ++k)
        doc.playOneGame();
    return 0;
}
