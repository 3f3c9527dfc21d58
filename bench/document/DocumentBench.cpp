// Batch speed of the game cycle: one Multiple of 50000 games on a new
// document with the start-up parameters, and on a population of 1000 agents
// with births and deaths. Peak memory is reported as the process's maximum
// resident set size.

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>

#include "document/GameLog.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"

namespace {

constexpr int batchGames = 50000;

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void startLikeTheProgram()
{
    resetParametersToStartup();
    setRandomState(1);
    statistics = Statistics{};
    // The log is emptied by every new document; keep it out of the way.
    GameLog::instance().setPath("/dev/null");
}

void reportGames(benchmark::State& state, long long games, int agents)
{
    state.SetItemsProcessed(games);
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["agents_at_end"] = agents;
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// Times Multiple batches of batchGames games on a new document that setup
// then prepares; the preparation is not timed.
template <typename Setup>
void timeBatches(benchmark::State& state, Setup setup)
{
    long long games = 0;
    int agents = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startLikeTheProgram();
        CVornixDoc doc;
        doc.OnNewDocument();
        setup(doc);
        params.numberOfCycles = batchGames;
        state.ResumeTiming();

        doc.OnGamesMultiple();

        state.PauseTiming();
        games += batchGames;
        agents = doc.population.getCount();
        state.ResumeTiming();
    }
    reportGames(state, games, agents);
}

void BM_Multiple50000NewDocument(benchmark::State& state)
{
    timeBatches(state, [](CVornixDoc&) {});
}
BENCHMARK(BM_Multiple50000NewDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Multiple50000ThousandAgentsBirthsAndDeaths(benchmark::State& state)
{
    timeBatches(state, [](CVornixDoc& doc) {
        for (int i = doc.population.getCount(); i < 1000; ++i)
            doc.OnAgentAdd();
        // Births balance the two death draws of every game on average.
        params.chanceOfNewAgent = 0.02;
        params.chanceOfDying = 0.01;
        params.speedOfAging = 0.01;
    });
}
BENCHMARK(BM_Multiple50000ThousandAgentsBirthsAndDeaths)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
