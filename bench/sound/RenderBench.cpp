#include <benchmark/benchmark.h>

#include <vector>

#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/VowelPlayer.h"

// One vowel as a single game plays it: 0.3 s, 3307 samples through five
// resonators. It has to take well under the sound's own 300 ms.
static void BM_RenderVowel(benchmark::State& state) {
    Simulation sim;
    const FormantVector f = articulationToFormants(0.5, 0.0, 0.0);
    VowelPlayer player;
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleCount(0.3)));
    for (auto _ : state) {
        player.renderSamples(sim, 0.3, 120.0, samples.data());
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_RenderVowel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
