/*
 * Makes a sweep's typology table in two ways. As a command it reads the run list itself, loads the
 * chosen world and treats a failure as fatal; after a collect it takes a list already read, uses
 * the loader's default world and turns a failure into a note. Both load the world first, because
 * writeSweepTypology compares the runs with it.
 */
#include "cli/SweepTypology.h"

#include "cli/SweepEngine.h"
#include "document/TypologyTable.h"

int sweepTypologyCommand(const std::vector<std::string>& args)
{
    // typology DIR [--world W]
    std::optional<World> chosen = World::upsid;
    // One argument or exactly three are accepted; three with another word in the middle fall
    // through to the usage message.
    if (args.size() == 3 && args[1] == "--world") {
        chosen = worldNamed(args[2]);
        if (!chosen) {
            std::fprintf(stderr, "%s: --world: '%s' is not a world (%s)\n", sweepProgram, args[2].c_str(),
                         worldNames().c_str());
            return exitUsage;
        }
    } else if (args.size() != 1) {
        std::fprintf(stderr, "%s: usage: nolva-sweep typology DIR [--world upsid|phoible|phoible-families]\n",
                     sweepProgram);
        return exitUsage;
    }
    SweepDirectory sweep(args[0]);
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    const std::optional<WorldInventories> world = loadWorldInventories(error, {}, *chosen);
    if (!world)
        fatal(error);
    std::size_t runs = 0;
    if (!writeSweepTypology(sweep, list, *world, runs, error))
        fatal(error);
    note(std::to_string(runs) + " of " + std::to_string(list.runs.size()) + " runs beside the world's languages (" +
         std::string(worldDescription(*chosen)) + ") in " + sweep.path() + "/" + sweepTypologyFile(*chosen));
    return 0;
}

void writeSweepTypologyAfterCollect(const SweepDirectory& sweep, const RunList& list)
{
    std::string error;
    const std::optional<WorldInventories> world = loadWorldInventories(error);
    std::size_t runs = 0;
    // The short circuit skips the writer when the world did not load, so error still holds the
    // loader's message.
    if (!world || !writeSweepTypology(sweep, list, *world, runs, error))
        note("typology.tsv not written: " + error);
}
