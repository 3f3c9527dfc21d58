#include "cli/SweepTypology.h"

#include "cli/SweepEngine.h"
#include "document/TypologyTable.h"

int sweepTypologyCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "%s: usage: nolva-sweep typology DIR\n", sweepProgram);
        return exitUsage;
    }
    SweepDirectory sweep(args[0]);
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    const std::optional<WorldInventories> world = loadWorldInventories(error);
    if (!world)
        fatal(error);
    std::size_t runs = 0;
    if (!writeSweepTypology(sweep, list, *world, runs, error))
        fatal(error);
    note(std::to_string(runs) + " of " + std::to_string(list.runs.size()) + " runs beside the world's languages in " +
         sweep.path() + "/typology.tsv");
    return 0;
}

void writeSweepTypologyAfterCollect(const SweepDirectory& sweep, const RunList& list)
{
    std::string error;
    const std::optional<WorldInventories> world = loadWorldInventories(error);
    std::size_t runs = 0;
    if (!world || !writeSweepTypology(sweep, list, *world, runs, error))
        note("typology.tsv not written: " + error);
}
