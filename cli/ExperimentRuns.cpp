/*
 * Expands an experiment into its runs by counting through the combinations of the untied varied
 * values, and uses the same walk to find a varied speedOfAging that has no effect. forEachRun does
 * the enumeration, sweepRuns collects what it visits, and idleParameters looks at each run without
 * keeping it. Values stay text throughout and become numbers only to apply a tie's factor or to
 * compare step sizes.
 */
#include "cli/Experiment.h"

#include <set>

#include "io/Tsv.h"
#include "model/Parameters.h"

void forEachRun(const Experiment& e, const std::function<void(const SweepRun&)>& visit)
{
    // Starts at 1, so an experiment that varies nothing still has one combination. Tied parameters
    // add none.
    std::size_t combinations = 1;
    for (const VariedParameter& v : e.varied)
        if (v.tiedTo < 0)
            combinations *= v.values.size();
    // Numbers are padded to this width so that ids sort as text in run order: 12 combinations give
    // p01 to p12.
    const std::size_t width = std::to_string(combinations).size();

    // One object is reused for all runs, so a visitor that keeps a run must copy it.
    SweepRun run;
    run.values.resize(e.varied.size());
    std::vector<std::size_t> index(e.varied.size());  // of each varied parameter's value
    for (std::size_t c = 0; c < combinations; ++c) {
        // The last varied parameter changes fastest; a tied one follows its
        // source.
        std::size_t rest = c;
        // Reads c as a number whose digits are the value indices, last parameter first. With 2 and
        // 3 values, c = 4 gives 4 % 3 = 1 for the last, then 4 / 3 = 1 for the first.
        for (std::size_t k = e.varied.size(); k-- > 0;) {
            if (e.varied[k].tiedTo >= 0)
                continue;
            index[k] = rest % e.varied[k].values.size();
            run.values[k] = e.varied[k].values[index[k]];
            rest /= e.varied[k].values.size();
        }
        // A second pass, because a tied parameter may stand before its source in the list. The
        // source must be untied, as index is filled only for those.
        for (std::size_t k = 0; k < e.varied.size(); ++k) {
            const VariedParameter& tied = e.varied[k];
            if (tied.tiedTo < 0)
                continue;
            const std::size_t source = static_cast<std::size_t>(tied.tiedTo);
            if (!tied.values.empty()) {
                // Needs at least as many values as the source has.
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

std::vector<std::string> idleParameters(const Experiment& e)
{
    // The speed of aging moves an agent's step size from stepSizeYoung
    // towards stepSizeOld: where the two are equal it changes nothing.
    const auto indexOf = [&](const std::string& name) -> int {
        for (std::size_t k = 0; k < e.varied.size(); ++k)
            if (e.varied[k].name == name)
                return static_cast<int>(k);
        return -1;
    };
    const int aging = indexOf("speedOfAging");
    if (aging < 0)
        return {};
    const bool fromFile = !e.start.empty() || (!e.varied.empty() && e.varied[0].isFile);
    const Parameters startup;
    // A step size in a run: varied, fixed, or (without a start file, whose
    // own it would be) the start-up value.
    const auto stepSize = [&](const SweepRun& run, const std::string& name, double startupValue,
                              double& value) {
        // Tied parameters are found here too, since they are in varied with their value already
        // worked out for the run.
        if (const int k = indexOf(name); k >= 0)
            return readTsvNumber(run.values[static_cast<std::size_t>(k)], value);
        for (const auto& [parameter, text] : e.fixed)
            if (parameter == name)
                return readTsvNumber(text, value);
        value = startupValue;
        return !fromFile;
    };
    bool idle = true;
    std::set<std::string> agingValues;
    std::string equal;
    forEachRun(e, [&](const SweepRun& run) {
        double young = 0.0, old = 0.0;
        agingValues.insert(run.values[static_cast<std::size_t>(aging)]);
        // A step size that is unknown or unreadable counts as able to differ, so no complaint is
        // made on a guess.
        if (!stepSize(run, "stepSizeYoung", startup.stepSizeYoung, young) ||
            !stepSize(run, "stepSizeOld", startup.stepSizeOld, old) || young != old)
            idle = false;
        else
            equal = tsvNumber(young);
    });
    // With fewer than two distinct speeds there are no runs that merely repeat each other.
    if (!idle || agingValues.size() < 2)
        return {};
    return {"speedOfAging is varied but cannot act: stepSizeYoung equals stepSizeOld (" + equal +
            ") in every run, so no agent's step size ever changes and its values give the same runs; "
            "set stepSizeOld apart from stepSizeYoung"};
}
