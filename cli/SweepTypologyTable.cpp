// A sweep's typology table, made from every finished run's own directory
// (the library's part: the sweep and the Python package's batches write it).

#include "cli/SweepTypology.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "document/ParameterTable.h"
#include "document/TypologyTable.h"
#include "io/FileReplacement.h"
#include "io/Tsv.h"
#include "model/Parameters.h"
#include "model/VowelSystem.h"

namespace {

// The lambda a run heard with: the last `set lambda` of its script, else the
// start-up value (a saved population does not store lambda).
bool runLambda(const SweepDirectory& sweep, const RunEntry& run, double& lambda, std::string& error)
{
    // Set before the script is searched, so a script without the command leaves the start-up value
    // in place.
    lambda = Parameters{}.lambda;
    const std::string path = sweep.runDir(run.id) + "/script.txt";
    std::string script;
    if (!readText(path, script)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const ParameterInfo* info = findParameter("lambda");
    constexpr std::string_view command = "set lambda ";
    std::size_t start = 0;
    // The search goes on past a match: each later command overwrites lambda, so `set lambda 0.2`
    // followed further down by `set lambda 0.5` gives 0.5.
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        // A last line without a newline still counts; start then becomes size + 1, which ends the
        // loop.
        if (end == std::string::npos)
            end = script.size();
        const std::string_view line = std::string_view(script).substr(start, end - start);
        start = end + 1;
        // With position 0, rfind can match only at the very start, so an indented command is
        // passed over, and the search does not scan the rest of the line.
        if (line.rfind(command, 0) != 0)
            continue;
        std::string message;
        if (!info || !readParameterValue(*info, line.substr(command.size()), lambda, message)) {
            error = path + ": " + std::string(line) + ": " + message;
            return false;
        }
    }
    return true;
}

// The system of a finished run: the categories of its systems.tsv that
// count towards the system size, checked against the size its final.tsv
// gives.
bool runSystem(const SweepDirectory& sweep, const RunEntry& run, SystemVowels& system, std::string& error)
{
    const std::string dir = sweep.runDir(run.id);
    TsvTable final, categories;
    if (!readTsvFile(dir + "/final.tsv", final, error) || !readTsvFile(dir + "/systems.tsv", categories, error))
        return false;
    const int sizeColumn = final.column("system_size");
    const int symbol = categories.column("symbol"), f1 = categories.column("f1_bark"),
              f2 = categories.column("f2_prime_bark"), share = categories.column("share");
    // The column indexes are tested for being negative before they are cast to std::size_t, where
    // a negative one would turn into a huge index. final.tsv must hold exactly one row, since the
    // size is taken from row 0.
    if (sizeColumn < 0 || final.rows.size() != 1 || symbol < 0 || f1 < 0 || f2 < 0 || share < 0) {
        error = dir + ": final.tsv or systems.tsv is not a run's measurement";
        return false;
    }
    double size = 0.0;
    readTsvNumber(final.rows[0][static_cast<std::size_t>(sizeColumn)], size);
    const double counted = MeasureOptions{}.share;
    system = SystemVowels{};
    for (const auto& row : categories.rows) {
        double f1Bark = 0.0, f2Bark = 0.0, shareOfAgents = 0.0;
        const std::optional<Configuration> region = parseConfiguration(row[static_cast<std::size_t>(symbol)]);
        // One bad row fails the whole run, even a row whose share is too small to count, because
        // these checks come before the threshold. A symbol has to parse to exactly one region, as
        // only its front is kept.
        if (!region || region->size() != 1 || !readTsvNumber(row[static_cast<std::size_t>(f1)], f1Bark) ||
            !readTsvNumber(row[static_cast<std::size_t>(f2)], f2Bark) ||
            !readTsvNumber(row[static_cast<std::size_t>(share)], shareOfAgents) || !std::isfinite(f1Bark) ||
            !std::isfinite(f2Bark) || std::isnan(shareOfAgents)) {
            error = dir + "/systems.tsv: a category without a region, percept or share";
            return false;
        }
        // The threshold itself counts: were it 0.5, shares of 0.9, 0.5 and 0.2 would give a system
        // of two. Region and percept are pushed together, so the same index means the same
        // category in both lists.
        if (shareOfAgents >= counted) {
            system.regions.push_back(region->front());
            system.percepts.push_back(Percept{f1Bark, f2Bark});
        }
    }
    // Exact comparison works here because a count of categories has an exact value as a double; a
    // fractional size or NaN matches no count and is refused.
    if (static_cast<double>(system.regions.size()) != size) {
        error = dir + ": systems.tsv has " + std::to_string(system.regions.size()) +
                " categories shared by half the agents, final.tsv a system size of " +
                final.rows[0][static_cast<std::size_t>(sizeColumn)];
        return false;
    }
    return true;
}

// A text cell: an empty string becomes the missing-value mark instead of a blank cell, and
// anything else is escaped so that it stays one cell.
std::string text(const std::string& s)
{
    return s.empty() ? std::string(tsvMissing) : tsvEscape(s);
}

}  // namespace

// Names the columns in the order in which writeSweepTypology appends its cells. Nothing checks the
// two against each other, so a column added here needs its cell at the same place there. The
// literal ends in a tab because baselineHeader supplies the last names.
std::string sweepTypologyHeader(const RunList& list)
{
    std::string header = "experiment\trun_id\tseed";
    for (const std::string& c : list.columns)
        header += "\t" + c;
    return header +
           "\tsystem_size\tconfiguration\tsame_size_languages\tsame_configuration_languages\tconfiguration_share\t"
           "most_common_configuration\tmost_common_languages\tdistance_to_most_common_bark\tclosest_language\t"
           "closest_iso639_3\tclosest_distance_bark\tarticulated_configuration\tsame_articulated_languages\t"
           "articulated_share\tfront_periphery\tback_periphery\tcentral\theights\tsame_structure_languages\tstructure_share\tdispersion\t"
           "median_dispersion_same_size\tfront_gap_bark\tback_gap_bark\tclosest_normalised_language\t"
           "closest_normalised_iso639_3\tclosest_normalised_distance_bark\t" + baselineHeader();
}

// Builds the whole table in memory and replaces the file only at the end, so an unreadable run
// returns false before the existing table is touched. Unfinished runs are skipped without an
// error, and rows keep the order of list.runs. After an unreadable run, runs counts just the rows
// made before it.
bool writeSweepTypology(const SweepDirectory& sweep, const RunList& list, const WorldInventories& world,
                        std::size_t& runs, std::string& error)
{
    std::string out = sweepTypologyHeader(list) + "\n";
    runs = 0;
    // One baseline for each size and lambda the runs have, made once.
    std::map<std::pair<int, double>, std::string> baselines;
    for (const RunEntry& run : list.runs) {
        if (!sweep.isFinished(run.id))
            continue;
        SystemVowels system;
        double lambda = 0.0;
        if (!runSystem(sweep, run, system, error) || !runLambda(sweep, run, lambda, error))
            return false;
        const TypologyComparison c = compareWithWorld(system, world, lambda, 1);
        std::string row = tsvEscape(list.experiment) + "\t" + tsvEscape(run.id) + "\t" + std::to_string(run.seed);
        // The values are cells of runs.tsv, already in a cell's form: escaped
        // again, a start file's backslash would double in this table alone.
        for (const std::string& v : run.values)
            row += "\t" + v;
        row += "\t" + std::to_string(c.systemSize) + "\t" + text(configurationText(c.configuration)) + "\t" +
               tsvNumber(c.sameSizeLanguages) + "\t" + tsvNumber(c.sameConfigurationLanguages) + "\t" +
               tsvNumber(c.configurationShare) + "\t" + text(configurationText(c.mostCommonConfiguration)) + "\t" +
               tsvNumber(c.mostCommonLanguages) + "\t" + tsvNumber(c.distanceToMostCommon);
        // The comparison gives a language as an index into world.languages(), so this must be the
        // same world that was passed to compareWithWorld. Only the first entry is used, and
        // front() needs the list to have one.
        const WorldLanguage& closest = world.languages()[c.closest.front().language];
        row += "\t" + text(closest.name) + "\t" + text(closest.iso639_3) + "\t" + tsvNumber(c.closest.front().distance);
        row += "\t" + text(configurationText(c.articulatedConfiguration)) + "\t" +
               tsvNumber(c.sameArticulatedLanguages) + "\t" + tsvNumber(c.articulatedShare) + "\t" +
               std::to_string(c.structure.front) + "\t" + std::to_string(c.structure.back) + "\t" +
               std::to_string(c.structure.central) + "\t" + std::to_string(c.structure.heights) + "\t" +
               tsvNumber(c.sameStructureLanguages) + "\t" + tsvNumber(c.structureShare) + "\t" +
               tsvNumber(c.dispersion) + "\t" + tsvNumber(c.worldDispersion) + "\t" + tsvNumber(c.gaps.front) +
               "\t" + tsvNumber(c.gaps.back);
        const WorldLanguage& normalised = world.languages()[c.closestNormalised.front().language];
        row += "\t" + text(normalised.name) + "\t" + text(normalised.iso639_3) + "\t" +
               tsvNumber(c.closestNormalised.front().distance);
        // The key compares lambda exactly, which suits values read from scripts: ten runs of size
        // 5 with the same lambda make one baseline, while a run of size 6 makes another.
        const auto key = std::make_pair(c.systemSize, lambda);
        auto baseline = baselines.find(key);
        if (baseline == baselines.end())
            baseline = baselines.emplace(key, baselineCells(typologyBaseline(c.systemSize, world, lambda))).first;
        row += "\t" + baseline->second;
        out += row + "\n";
        ++runs;
    }
    return replaceFileContents(sweep.path() + "/" + sweepTypologyFile(world.world()), out, error);
}

std::string sweepTypologyFile(World world)
{
    // The name comes from the world the inventories were loaded for, so tables for different
    // worlds stand side by side in DIR. A new world needs a worldName of its own, or its table
    // would replace another's.
    return world == World::upsid ? "typology.tsv" : "typology-" + std::string(worldName(world)) + ".tsv";
}
