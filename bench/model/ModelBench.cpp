#include "model/Agent.h"
#include "model/ImitationGame.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

// GCC cannot see that the replaced operator new below pairs with free().
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Heap allocations made by the process; the imitation search must make none
// per candidate.
long long allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// One evaluation of the imitation search: a noise-free synthesis and its
// perceptual distance to the signal.
void BM_SynthesisAndDistance(benchmark::State& state)
{
    Simulation sim;
    const FormantVector signal = articulationToFormants(0.4, 0.6, 0.3);
    Phoneme candidate('u', 0.25, 0.25, 0.25);
    for (auto _ : state) {
        candidate.position = candidate.position + 1e-9;
        benchmark::DoNotOptimize(perceptualDistance(signal, synthesise(candidate), sim.params.lambda));
    }
}
BENCHMARK(BM_SynthesisAndDistance);

void BM_AddImitation(benchmark::State& state)
{
    Simulation sim;
    const FormantVector signal = articulationToFormants(0.4, 0.6, 0.3);
    Agent agent(sim);
    long long searchAllocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Agent learner = agent;
        state.ResumeTiming();
        const long long before = allocations;
        learner.addImitation(sim, 'u', signal);
        searchAllocations += allocations - before;
        benchmark::DoNotOptimize(learner.phonemes.at(0).position);
    }
    // Adding the found vowel rebuilds the two arrays (two allocations); the
    // search itself adds nothing.
    state.counters["allocs/imitation"] = benchmark::Counter(double(searchAllocations) / double(state.iterations()));
}
BENCHMARK(BM_AddImitation);

// One game between two agents that know a few vowels each; the agents are
// renewed every 200 games so their repertoires stay small.
void BM_PlayImitationGame(benchmark::State& state)
{
    Simulation sim;
    Agent speaker(sim);
    Agent hearer(sim);
    for (int k = 0; k < 4; ++k) {
        speaker.addRandomPhoneme(sim);
        hearer.addRandomPhoneme(sim);
    }
    const Agent speakerStart = speaker;
    const Agent hearerStart = hearer;
    long long games = 0;
    for (auto _ : state) {
        if (++games % 200 == 0) {
            state.PauseTiming();
            speaker = speakerStart;
            hearer = hearerStart;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(games % 2 ? playImitationGame(sim, speaker, hearer) : playImitationGame(sim, hearer, speaker));
    }
}
BENCHMARK(BM_PlayImitationGame);

}  // namespace
