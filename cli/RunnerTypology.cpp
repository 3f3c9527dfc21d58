#include "cli/RunnerTypology.h"

#include <cstdio>

#include "document/TypologyTable.h"
#include "io/FileReplacement.h"
#include "model/Parameters.h"

namespace {

// The closest languages a person reads on the terminal; the table has them all.
constexpr int closestShown = 10;

}  // namespace

CommandResult typologyCommand(Runner& runner, const CommandCall& call)
{
    std::string error;
    const std::optional<WorldInventories> world = loadWorldInventories(error);
    if (!world)
        return error;
    const SystemVowels system = systemVowels(runner.document().measure());
    const double lambda = runner.simulation().params.lambda;
    if (call.rest.empty()) {
        const TypologyComparison c = compareWithWorld(system, *world, lambda, closestShown);
        const TypologyBaseline baseline = typologyBaseline(c.systemSize, *world, lambda);
        const std::string text = typologyText(c, *world, &baseline);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::nullopt;
    }
    if (!replaceFileContents(call.rest, typologyHeader() + '\n' + typologyRows(system, *world, lambda), error))
        return error;
    return std::nullopt;
}
