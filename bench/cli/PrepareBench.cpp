// Preparing a large sweep: the run list and the scripts of 100 000 runs in a
// new results directory, and again in the same directory (a rerun, where
// nothing is new and nothing may be written again). Reports the memory the
// process grew by, too.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "cli/Experiment.h"
#include "cli/SweepDirectory.h"

namespace fs = std::filesystem;

namespace {

// 100 values of the noise, 1000 seeds.
const char* const experimentText = "name = \"large\"\n"
                                   "games = 20000\n"
                                   "seeds = 1000\n"
                                   "[vary]\n"
                                   "formantNoise = { from = 0.001, to = 0.1, step = 0.001 }\n"
                                   "[fixed]\n"
                                   "probCleanUp = 0.2\n";

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void prepareRuns(benchmark::State& state, bool again)
{
    Experiment e;
    std::string error;
    if (!parseExperiment("large.toml", experimentText, e, error))
        state.SkipWithError(error.c_str());
    char pattern[] = "/tmp/nolva-prepare-bench.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const long before = peakKilobytes();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = dir + "/results" + (again ? std::string() : std::to_string(round++));
        SweepDirectory sweep(out);
        if (again && !fs::exists(out + "/runs.tsv") && !sweep.prepare(e, "bench", error))
            state.SkipWithError(error.c_str());
        state.ResumeTiming();
        if (!sweep.prepare(e, "bench", error))
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        if (!again)
            fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["runs"] = 100000;
    state.counters["peak_growth_MB"] = static_cast<double>(peakKilobytes() - before) / 1024.0;
    fs::remove_all(dir);
}

void BM_Prepare100000RunsNew(benchmark::State& state)
{
    prepareRuns(state, false);
}
BENCHMARK(BM_Prepare100000RunsNew)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Prepare100000RunsAgain(benchmark::State& state)
{
    prepareRuns(state, true);
}
BENCHMARK(BM_Prepare100000RunsAgain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
