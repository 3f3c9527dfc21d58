// Fuzz target for the experiment file: no input may crash, leak or hang its
// reader and checks, an experiment they accept has a run for every
// combination of its values, and every run's script has the template's lines
// (no value, name or path can start a command of its own).
//
// The experiment stands in a folder of its own with two start files that
// the seeds name, a population and a checkpoint, written by the document.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/Experiment.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"
#include "tests/fuzz/Scratch.h"

namespace {

// More runs than this are counted, not all written out.
constexpr std::size_t mostScripts = 64;

std::string folder;

void fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

// The lines of a script; a script holds no other control character. (Its
// template does: its stand-ins.)
std::size_t lines(const std::string& text, bool script)
{
    std::size_t n = 0;
    for (char c : text) {
        if (c == '\n')
            ++n;
        else if (script && static_cast<unsigned char>(c) < 0x20)
            fail("a control character in a script");
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = fuzzScratchPath("-experiment");
    std::filesystem::create_directories(folder);
    std::atexit([] { std::filesystem::remove_all(folder); });
    Simulation sim;
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    std::string error;
    if (!doc.OnSaveDocument(folder + "/population.nolva", error) ||
        !doc.OnSaveCheckpoint(folder + "/start.nolvack", error))
        fail(error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Experiment experiment;
    std::string error;
    if (!parseExperiment(folder + "/fuzz.toml", text, experiment, error)) {
        if (error.empty())
            fail("refused without a message");
        return 0;
    }
    if (!error.empty() || experiment.seeds.empty() || experiment.games <= 0)
        fail("accepted with a message, or without seeds or games");

    std::size_t combinations = 1;
    for (const VariedParameter& v : experiment.varied) {
        if (v.tiedTo >= static_cast<int>(experiment.varied.size()) || (v.tiedTo < 0 && v.values.empty()))
            fail("a varied parameter without values or tied to nothing");
        if (v.tiedTo < 0)
            combinations *= v.values.size();
    }
    const std::string pattern = scriptTemplate(experiment);
    const std::size_t templateLines = lines(pattern, false);
    std::size_t runs = 0;
    forEachRun(experiment, [&](const SweepRun& run) {
        if (++runs > mostScripts)
            return;
        std::string script;
        if (!fillScript(pattern, run.id, "/results/runs/" + run.id, run.values, script))
            fail("a template that does not fill");
        if (lines(script, true) != templateLines)
            fail("a run's script has other lines than the template");
    });
    if (runs != combinations * experiment.seeds.size())
        fail("runs missing");
    return 0;
}
