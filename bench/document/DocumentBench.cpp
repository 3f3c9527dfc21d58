// Batch speed of the game cycle: one Multiple of 50000 games on a new
// document with the start-up parameters, and on a population of 1000 agents
// with births and deaths; games among large populations, where the partner
// choice dominates; and the growth of a population one agent at a time.
// Peak memory is reported as the process's maximum resident set size, the
// partner choice's running sums by their own size.

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>

#include "io/GameLog.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"

#include <algorithm>

namespace {

constexpr int batchGames = 50000;

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// A fresh simulation starts like the program.
void startLikeTheProgram(Simulation& sim)
{
    // The log is emptied by every new document; keep it out of the way.
    sim.log.setPath("/dev/null");
}

void reportGames(benchmark::State& state, long long games, int agents, std::size_t sumsBytes)
{
    state.SetItemsProcessed(games);
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
    state.counters["agents_at_end"] = agents;
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["partner_sums_MiB"] = static_cast<double>(sumsBytes) / (1024.0 * 1024.0);
}

void addAgentsUpTo(CVornixDoc& doc, int agents)
{
    for (int i = doc.population().getCount(); i < agents; ++i)
        doc.OnAgentAdd();
}

// Times Multiple batches of `games` games on a new document that setup then
// prepares; the preparation is not timed.
template <typename Setup>
void timeBatches(benchmark::State& state, Setup setup, int games = batchGames)
{
    long long played = 0;
    int agents = 0;
    std::size_t sumsBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Simulation sim;
        startLikeTheProgram(sim);
        CVornixDoc doc{sim};
        doc.OnNewDocument();
        setup(doc);
        sim.params.numberOfCycles = games;
        state.ResumeTiming();

        doc.OnGamesMultiple();

        state.PauseTiming();
        played += games;
        agents = doc.population().getCount();
        sumsBytes = std::max(sumsBytes, doc.partnerSumsMemory());
        state.ResumeTiming();
    }
    reportGames(state, played, agents, sumsBytes);
}

void BM_Multiple50000NewDocument(benchmark::State& state)
{
    timeBatches(state, [](CVornixDoc&) {});
}
BENCHMARK(BM_Multiple50000NewDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Multiple50000ThousandAgentsBirthsAndDeaths(benchmark::State& state)
{
    timeBatches(state, [](CVornixDoc& doc) {
        addAgentsUpTo(doc, 1000);
        // Births balance the two death draws of every game on average.
        Parameters& params = doc.simulation().params;
        params.chanceOfNewAgent = 0.02;
        params.chanceOfDying = 0.01;
        params.speedOfAging = 0.01;
    });
}
BENCHMARK(BM_Multiple50000ThousandAgentsBirthsAndDeaths)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2000 games among 5000 agents, from a population just grown: most speakers
// speak for the first time, so their running sums are made during the batch.
void BM_Multiple2000FiveThousandAgents(benchmark::State& state)
{
    timeBatches(state, [](CVornixDoc& doc) { addAgentsUpTo(doc, 5000); }, 2000);
}
BENCHMARK(BM_Multiple2000FiveThousandAgents)->Unit(benchmark::kMillisecond)->Iterations(3);

// A population of the given size that has played a few games per agent
// (repertoires of about the same size whatever the population), with every
// speaker's running sums made.
void settle(CVornixDoc& doc, int agents)
{
    startLikeTheProgram(doc.simulation());
    doc.OnNewDocument();
    addAgentsUpTo(doc, agents);
    doc.simulation().params.numberOfCycles = 4 * agents;
    doc.OnGamesMultiple();
    for (int speaker = 0; speaker < agents; ++speaker)
        doc.choosePartner(speaker);
}

// 2000-game batches among a settled population, with or without the
// clean-ups. With the sums made, the partner choice hardly grows with the
// population; a clean-up visits every agent, so with clean-ups a game costs a
// part of the population's size whatever the partner choice does.
void timeSettledGames(benchmark::State& state, bool cleanUps)
{
    const int agents = static_cast<int>(state.range(0));
    constexpr int games = 2000;
    Simulation sim;
    CVornixDoc doc{sim};
    settle(doc, agents);
    sim.params.numberOfCycles = games;
    if (!cleanUps)
        sim.params.probCleanUp = 0.0;
    long long played = 0;
    for (auto _ : state) {
        doc.OnGamesMultiple();
        played += games;
    }
    reportGames(state, played, doc.population().getCount(), doc.partnerSumsMemory());
}

void BM_GamesOnceTheSumsAreMade(benchmark::State& state)
{
    timeSettledGames(state, true);
}
BENCHMARK(BM_GamesOnceTheSumsAreMade)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GamesOnceTheSumsAreMadeWithoutCleanUps(benchmark::State& state)
{
    timeSettledGames(state, false);
}
BENCHMARK(BM_GamesOnceTheSumsAreMadeWithoutCleanUps)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

// The partner choice alone, for a random speaker of a settled population.
void BM_ChoosePartner(benchmark::State& state)
{
    const int agents = static_cast<int>(state.range(0));
    Simulation sim;
    CVornixDoc doc{sim};
    settle(doc, agents);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.choosePartner(sim.random.indexDraw(agents)));
    state.counters["partner_sums_MiB"] = static_cast<double>(doc.partnerSumsMemory()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ChoosePartner)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000);

// A new document grown to 5000 agents one Add at a time.
void BM_AddAgentsOneByOne(benchmark::State& state)
{
    const int agents = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Simulation sim;
        startLikeTheProgram(sim);
        CVornixDoc doc{sim};
        doc.OnNewDocument();
        state.ResumeTiming();

        addAgentsUpTo(doc, agents);

        state.PauseTiming();
        benchmark::DoNotOptimize(doc.population().getCount());
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_AddAgentsOneByOne)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
