// Setting a system beside the world's 451 languages, as the Vowel System
// window does on every refresh: a matching against each language.

#include "model/Typology.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

const WorldInventories& world()
{
    static const WorldInventories inventories = [] {
        std::ifstream in(NOLVA_WORLD_INVENTORIES, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto parsed = parseWorldInventories(text, error);
        if (!parsed)
            throw std::runtime_error(error);
        return *parsed;
    }();
    return inventories;
}

// A system of n vowels: the first n regions in the written order, each
// moved a little off its prototype.
SystemVowels systemOf(int n)
{
    Configuration regions;
    for (int k = 0; k < n; ++k)
        regions.push_back(regionPrototypes()[static_cast<std::size_t>(k)].code);
    SystemVowels system = prototypeVowels(regions);
    for (Percept& p : system.percepts)
        p.f1 = p.f1 + 0.3;
    return system;
}

void compareWithTheWorld(benchmark::State& state)
{
    const SystemVowels system = systemOf(static_cast<int>(state.range(0)));
    const WorldInventories& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(compareWithWorld(system, w, 0.3));
}
BENCHMARK(compareWithTheWorld)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void parseTheWorldsTable(benchmark::State& state)
{
    std::ifstream in(NOLVA_WORLD_INVENTORIES, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(parseWorldInventories(text, error));
    }
}
BENCHMARK(parseTheWorldsTable)->Unit(benchmark::kMillisecond);

}  // namespace
