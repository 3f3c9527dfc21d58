// nolva-plot on a million rows: final.tsv and trace.tsv of a million rows
// each (ten values of the noise), drawn in full. Reports the time and the
// plot program's peak memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int rows = 1000000;

// Runs one tiny real sweep to get a genuine header and data row, then overwrites both tables with
// variations of that row. Returns the directory, or an empty string if the sweep fails, which the
// caller must test.
std::string prepare()
{
    char pattern[] = "/tmp/nolva-plot-bench.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // sweep reads it.
    std::ofstream(dir + "/small.toml") << "games = 200\nmeasure_every = 100\nseeds = 1\n"
                                          "[vary]\nformantNoise = [0.1]\n";
    const std::string line = std::string(NOLVA_SWEEP) + " " + dir + "/small.toml -o " + dir + "/sweep --quiet 2>/dev/null";
    if (std::system(line.c_str()) != 0)
        return {};
    // The tables of a sweep of a million runs (final) and of 50 000 runs
    // measured 20 times (trace), in the sweep's own layout.
    for (const char* name : {"final.tsv", "trace.tsv"}) {
        std::ifstream in(dir + "/sweep/" + name);
        std::string header, first;
        std::getline(in, header);
        std::getline(in, first);
        // Truncates the file being read, so the header and first row must already be in memory.
        std::ofstream out(dir + "/sweep/" + name, std::ios::trunc);
        out << header << "\n";
        // Everything from the third tab on, tab included; the three columns before it are written
        // anew for each row.
        const std::string rest = first.substr(first.find('\t', first.find('\t', first.find('\t') + 1) + 1));
        for (int r = 0; r < rows; ++r) {
            const int noise = r % 10 + 1;
            const bool trace = std::string(name) == "trace.tsv";
            std::string row = "p" + std::to_string(noise) + "-s" + std::to_string(r) + "\t" + std::to_string(r) + "\t0." +
                              std::to_string(noise) + rest;
            if (trace) {
                // games: 20 measurements per run
                const std::size_t games = row.find('\t', row.find('\t', row.find('\t') + 1) + 1) + 1;
                // Replaces the fourth column. Rows 0 to 9 get 100, rows 190 to 199 get 2000, and
                // row 200 starts again at 100.
                row.replace(games, row.find('\t', games) - games, std::to_string((r / 10 % 20 + 1) * 100));
            } else {
                // system sizes 2..8
                std::size_t at = 0;
                for (int k = 0; k < 10; ++k)
                    at = row.find('\t', at) + 1;
                // Ten tabs have been passed, so this is the eleventh column: row 0 gets 2, row 6
                // gets 8, row 7 gets 2 again.
                row.replace(at, row.find('\t', at) - at, std::to_string(2 + r % 7));
            }
            out << row << "\n";
        }
    }
    return dir;
}

void BM_PlotAMillionRows(benchmark::State& state)
{
    const std::string dir = prepare();
    if (dir.empty()) {
        state.SkipWithError("the sweep to draw could not be made");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        std::string program = NOLVA_PLOT;
        std::string target = dir + "/sweep";
        std::string run = "p1-s1";
        // argv takes writable, null-terminated strings, hence the named std::string objects, which
        // must outlive the spawn call.
        char* argv[] = {program.data(), target.data(), run.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is the child's standard output, opened write-only so that its text stays
        // out of the benchmark's report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
        pid_t pid = -1;
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage {};
        // wait4 gives the resource usage of this child alone, so the benchmark's own memory is not
        // counted.
        wait4(pid, &status, 0, &usage);
        // The exit code means something only after a normal exit, so that is tested first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError(("nolva-plot failed on " + target).c_str());
        peak = std::max(peak, usage.ru_maxrss);
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    // After a failed run the tables stay on disk.
    if (!state.error_occurred())
        fs::remove_all(dir);
}
BENCHMARK(BM_PlotAMillionRows)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
