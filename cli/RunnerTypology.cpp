/*
 * Compares the vowels of the runner's current document with the languages of one chosen world. The
 * option is parsed and the world loaded before anything is measured, so a bad name or a failed
 * load returns its message early. What is left of the argument then picks the output: none prints
 * a short comparison, a path gets the full rows. An empty result means success.
 */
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
    // typology [--world NAME] [PATH]: the path is the rest, blanks and all.
    World chosen = World::upsid;
    std::string path = call.rest;
    constexpr std::string_view option = "--world";
    // The option counts only at the very start and as a whole word: "--worlds.tsv" is taken as a
    // path.
    if (path.rfind(option, 0) == 0 && (path.size() == option.size() || path[option.size()] == ' ')) {
        const std::size_t nameStart = path.find_first_not_of(' ', option.size());
        const std::size_t nameEnd = nameStart == std::string::npos ? std::string::npos : path.find(' ', nameStart);
        const std::string name = nameStart == std::string::npos ? "" : path.substr(nameStart, nameEnd - nameStart);
        const std::optional<World> named = worldNamed(name);
        if (!named)
            return "--world: \"" + name + "\" is not a world (" + worldNames() + ")";
        chosen = *named;
        // Drops one blank after the name, so "--world NAME my file.tsv" leaves "my file.tsv";
        // further blanks stay in the path.
        path = nameEnd == std::string::npos ? "" : path.substr(nameEnd + 1);
    }
    std::string error;
    const std::optional<WorldInventories> world = loadWorldInventories(error, {}, chosen);
    if (!world)
        return error;
    const SystemVowels system = systemVowels(runner.document().measure());
    const double lambda = runner.simulation().params.lambda;
    if (path.empty()) {
        const TypologyComparison c = compareWithWorld(system, *world, lambda, closestShown);
        const TypologyBaseline baseline = typologyBaseline(c.systemSize, *world, lambda);
        const std::string text = typologyText(c, *world, &baseline);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::nullopt;
    }
    if (!replaceFileContents(path, typologyHeader() + '\n' + typologyRows(system, *world, lambda), error))
        return error;
    return std::nullopt;
}
