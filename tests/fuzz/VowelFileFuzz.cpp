// Fuzz target for the vowel-system file reader: no input may crash, leak or
// hang it, and whatever it accepts must save and read back to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Array.h"
#include "document/VowelFile.h"
#include "model/Agent.h"
#include "model/Simulation.h"

namespace {

std::string saved(Simulation& sim, const VowelFileContents& contents)
{
    Array<Agent> population;
    applyVowelFile(sim, contents, population);
    std::string bytes;
    std::string error;
    // Everything the reader accepts fits the format again (counts are u16).
    if (!writeVowelFile(sim.params, population, bytes, error))
        std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input in a simulation of its own, from the start-up state.
    Simulation sim;
    VowelFileContents contents;
    std::string error;
    if (!readVowelFile(data, size, contents, error)) {
        if (error != unexpectedFileFormatMessage)
            std::abort();
        return 0;
    }
    const std::string first = saved(sim, contents);

    VowelFileContents again;
    if (!readVowelFile(reinterpret_cast<const unsigned char*>(first.data()), first.size(), again, error))
        std::abort();
    if (saved(sim, again) != first)
        std::abort();
    return 0;
}
