// The sweep's own cost per run: launching each nolva-sim, keeping its tables
// and merging them, against the same nolva-sim commands run one after
// another by a shell loop. Target: at most 5 % on runs of 20 000 games.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int runs = 4;
constexpr const char* experiment = "name = \"overhead\"\n"
                                   "games = 20000\n"
                                   "measure_every = 1000\n"
                                   "seeds = 4\n";

double secondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SweepOverheadPerRun(benchmark::State& state)
{
    char pattern[] = "/tmp/nolva-sweep-bench.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/overhead.toml") << experiment;
    // One sweep makes the run scripts the shell loop runs.
    secondsOf(std::string(NOLVA_SWEEP) + " " + dir + "/overhead.toml -o " + dir + "/prepared -j 1 --quiet 2>/dev/null");
    std::string loop = "cd " + dir + "/prepared/runs && for seed in 1 2 3 4; do d=p1-s$seed; rm -f $d/*.part; " +
                       NOLVA_SIM + " --quiet --seed $seed --log $d/game.log $d/script.txt || exit 1; done";

    double shellSeconds = 0.0;
    double sweepSeconds = 0.0;
    int round = 0;
    for (auto _ : state) {
        const double shell = secondsOf("sh -c '" + loop + "'");
        const std::string out = dir + "/sweep" + std::to_string(round++);
        const double sweep =
            secondsOf(std::string(NOLVA_SWEEP) + " " + dir + "/overhead.toml -o " + out + " -j 1 --quiet 2>/dev/null");
        state.SetIterationTime(sweep / runs);
        shellSeconds += shell;
        sweepSeconds += sweep;
        fs::remove_all(out);
    }
    state.counters["shell_loop_s_per_run"] = shellSeconds / runs / static_cast<double>(state.iterations());
    state.counters["sweep_s_per_run"] = sweepSeconds / runs / static_cast<double>(state.iterations());
    state.counters["overhead_pct"] = (sweepSeconds - shellSeconds) / shellSeconds * 100.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_SweepOverheadPerRun)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
