#include "cli/Experiment.h"

#include "io/Tsv.h"

void forEachRun(const Experiment& e, const std::function<void(const SweepRun&)>& visit)
{
    std::size_t combinations = 1;
    for (const VariedParameter& v : e.varied)
        if (v.tiedTo < 0)
            combinations *= v.values.size();
    const std::size_t width = std::to_string(combinations).size();

    SweepRun run;
    run.values.resize(e.varied.size());
    std::vector<std::size_t> index(e.varied.size());  // of each varied parameter's value
    for (std::size_t c = 0; c < combinations; ++c) {
        // The last varied parameter changes fastest; a tied one follows its
        // source.
        std::size_t rest = c;
        for (std::size_t k = e.varied.size(); k-- > 0;) {
            if (e.varied[k].tiedTo >= 0)
                continue;
            index[k] = rest % e.varied[k].values.size();
            run.values[k] = e.varied[k].values[index[k]];
            rest /= e.varied[k].values.size();
        }
        for (std::size_t k = 0; k < e.varied.size(); ++k) {
            const VariedParameter& tied = e.varied[k];
            if (tied.tiedTo < 0)
                continue;
            const std::size_t source = static_cast<std::size_t>(tied.tiedTo);
            if (!tied.values.empty()) {
                run.values[k] = tied.values[index[source]];
            } else {
                double value = 0.0;
                readTsvNumber(run.values[source], value);
                run.values[k] = tsvNumber(tiedValue(tied.factor, value));
            }
        }
        std::string number = std::to_string(c + 1);
        number.insert(0, width - number.size(), '0');
        for (std::uint32_t seed : e.seeds) {
            run.id = "p" + number + "-s" + std::to_string(seed);
            run.seed = seed;
            visit(run);
        }
    }
}

std::vector<SweepRun> sweepRuns(const Experiment& e)
{
    std::vector<SweepRun> runs;
    forEachRun(e, [&](const SweepRun& run) { runs.push_back(run); });
    return runs;
}
