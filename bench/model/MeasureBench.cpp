// Measuring the vowel system of a large population: 1000 agents with 10
// vowels each must take under a second and under 64 MiB.

#include "model/Agent.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "model/VowelSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Bytes the heap holds now, and the most it held since the last reset.
std::size_t heldBytes = 0;
std::size_t peakBytes = 0;

}  // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    heldBytes += malloc_usable_size(p);
    peakBytes = std::max(peakBytes, heldBytes);
    return p;
}

void operator delete(void* p) noexcept
{
    if (p)
        heldBytes -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

namespace {

// A population of agents with vowels scattered around ten shared targets.
Array<Agent> largePopulation(Simulation& sim, int agents, int vowels)
{
    Array<Agent> population;
    for (int a = 0; a < agents; ++a) {
        Agent agent(sim);
        for (int v = 0; v < vowels; ++v)
            agent.addPhoneme('D', (v % 5) * 0.25 + sim.random.uniformDraw() * 0.05, (v / 5) * 0.8 + sim.random.uniformDraw() * 0.05,
                             sim.random.uniformDraw());
        population.append(agent);
    }
    return population;
}

void BM_MeasureVowelSystem(benchmark::State& state)
{
    Simulation sim;
    const Array<Agent> population = largePopulation(sim, static_cast<int>(state.range(0)), 10);
    const std::size_t before = heldBytes;
    peakBytes = heldBytes;
    int agentsMeasured = 0;
    for (auto _ : state) {
        const VowelSystemMeasurement m = measureVowelSystem(population, sim.params);
        agentsMeasured = m.agentsMeasured;
        benchmark::DoNotOptimize(m.systemSize);
    }
    state.counters["peak_MiB"] = static_cast<double>(peakBytes - before) / (1024.0 * 1024.0);
    state.counters["agents_measured"] = agentsMeasured;
}
BENCHMARK(BM_MeasureVowelSystem)->Arg(20)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
