#include "cli/SweepDirectory.h"

#include <cstdlib>
#include <map>
#include <unistd.h>

#include "document/Checkpoint.h"
#include "document/MeasureTable.h"
#include "document/ParameterTable.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

// The merged tables, each made of the runs' tables of the same name.
const char* const tableNames[] = {"trace.tsv", "final.tsv", "systems.tsv"};

// Table rows without their header, each line ending in a newline.
std::string_view rowsOf(std::string_view text)
{
    const std::size_t end = text.find('\n');
    return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

void appendPrefixed(std::string& out, const std::string& prefix, std::string_view rows,
                    const std::string& suffix = "")
{
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = rows.find('\n', start);
        if (end == std::string_view::npos)
            end = rows.size();
        out += prefix;
        out.append(rows.substr(start, end - start));
        out += suffix;
        out += '\n';
        start = end + 1;
    }
}

// The games a script's step plays, as it writes them; NA without a step.
std::string stepCount(const std::string& script)
{
    const std::size_t step = script.find("\nstep ");
    if (step == std::string::npos)
        return std::string(tsvMissing);
    return script.substr(step + 6, script.find('\n', step + 1) - step - 6);
}

}  // namespace

long long SweepDirectory::startGames(const RunEntry& run, std::map<std::string, long long>& known) const
{
    std::string script;
    if (!scriptOf(run, script))
        return 0;
    std::size_t at = std::string::npos, length = 0;
    for (const std::string command : {"\nopen ", "\nstart-from "})
        if (const std::size_t found = script.find(command); found < at) {
            at = found;
            length = command.size();
        }
    if (at == std::string::npos)
        return 0;
    const std::size_t end = script.find('\n', at + 1);
    const std::string file = script.substr(at + length, end - at - length);
    const auto found = known.find(file);
    if (found != known.end())
        return found->second;
    long long games = 0;
    CheckpointContents contents;
    std::string error;
    if (isCheckpointFile(file) && readCheckpointFile(file, contents, error))
        games = contents.game.gamesPlayed;
    known.emplace(file, games);
    return games;
}

bool SweepDirectory::collect(const RunList& list, Summary& summary, std::string& error) const
{
    std::string prefixHeader = "experiment\trun_id\tseed";
    for (const std::string& c : list.columns)
        prefixHeader += "\t" + c;
    // Runs followed until they settled say whether they did.
    const std::string settling =
        pattern.find("\nsettle ") != std::string::npos ? "\t" + settlingHeader() : std::string();
    const std::string headers[3] = {prefixHeader + "\t" + measurementHeader() + "\n",
                                    prefixHeader + "\t" + measurementHeader() + settling + "\tgames_asked\n",
                                    prefixHeader + "\t" + categoryHeader() + "\n"};
    const std::string ownHeaders[2] = {measurementHeader(), measurementHeader() + settling};
    // The games every run was asked to play (its script's step): a run
    // whose population fell below two agents played fewer, and says so.
    // Runs whose games follow their founders are each asked their own.
    std::string gamesAsked = stepCount(pattern);
    const bool gamesOfEachRun = !gamesAsked.empty() && (gamesAsked[0] < '0' || gamesAsked[0] > '9');
    // Written run by run, so that merging a large sweep needs no more memory
    // than its largest run.
    FileReplacement merged[3];
    for (int t = 0; t < 3; ++t)
        if (!merged[t].open(dir + "/" + tableNames[t], error) || !merged[t].write(headers[t], error))
            return false;
    // Every parameter each run ran with, one row per run, joined to the
    // other tables by run_id.
    FileReplacement parameters;
    std::string parametersHeader = "experiment\trun_id";
    for (const ParameterInfo& p : parameterTable())
        parametersHeader += "\t" + snakeCase(p.name);
    if (!parameters.open(dir + "/parameters.tsv", error) || !parameters.write(parametersHeader + "\n", error))
        return false;
    const std::string experimentCell = tsvEscape(list.experiment);
    summary = Summary();
    summary.gamesAsked = gamesOfEachRun ? std::string() : gamesAsked;
    std::string table, rows;
    std::map<std::string, long long> startFiles;
    for (const RunEntry& run : list.runs) {
        const std::string rd = runDir(run.id);
        if (!isFinished(run.id)) {
            std::string failure;
            if (readText(rd + "/failed.txt", failure)) {
                const std::size_t firstLine = failure.find('\n');
                std::string report = "run " + run.id + " failed (" + printableText(failure.substr(0, firstLine)) +
                                     ")\n  command: " + printableText(failure.substr(firstLine + 1));
                if (report.size() >= 2 && report.compare(report.size() - 2, 2, "\\n") == 0)
                    report.erase(report.size() - 2);
                std::string stderrText;
                if (readText(rd + "/stderr.txt", stderrText) && !stderrText.empty()) {
                    const std::string tail = errorOutputTail(stderrText);
                    if (tail.find('\n') == std::string::npos && tail.size() + 1 >= stderrText.size())
                        report += "\n  stderr: " + tail;
                    else
                        report += "\n  stderr, the end (all of it in " + printablePath(rd) + "/stderr.txt):\n    " +
                                  [&] {
                                      std::string indented;
                                      for (char c : tail)
                                          indented += c == '\n' ? std::string("\n    ") : std::string(1, c);
                                      return indented;
                                  }();
                }
                summary.failures.push_back(report);
            } else {
                ++summary.missing;
            }
            continue;
        }
        // A failure recorded before the run finished says nothing any more.
        ::unlink((rd + "/failed.txt").c_str());
        if (std::string script; gamesOfEachRun)
            gamesAsked = scriptOf(run, script) ? stepCount(script) : std::string(tsvMissing);
        std::string prefix = experimentCell + "\t" + run.id + "\t" + std::to_string(run.seed);
        for (const std::string& v : run.values)
            prefix += "\t" + v;
        prefix += "\t";
        for (int t = 0; t < 3; ++t) {
            if (!readRegularFile(rd + "/" + tableNames[t], table, error))
                return false;
            // A run an earlier release finished has fewer columns; merged as
            // it is, its rows would be narrower than the table's header.
            if (t < 2 && table.compare(0, table.find('\n'), ownHeaders[t]) != 0) {
                error = printablePath(rd + "/" + tableNames[t]) +
                        ": not the columns this release writes (a run of an earlier one, without success_share?); "
                        "remove the run's directory to play it again";
                return false;
            }
            rows.clear();
            // A run that starts from a checkpoint goes on counting its games.
            long long asked = 0;
            const bool known = gamesAsked != tsvMissing && (asked = std::atoll(gamesAsked.c_str())) > 0;
            const long long before = known ? startGames(run, startFiles) : 0;
            const std::string askedCell = known ? std::to_string(before + asked) : std::string(tsvMissing);
            appendPrefixed(rows, prefix, rowsOf(table), t == 1 ? "\t" + askedCell : "");
            if (t == 1 && known) {
                TsvTable own;
                std::string why;
                const int games = parseTsv(table, rd + "/final.tsv", own, why) ? own.column("games") : -1;
                // A run that ended once it settled played fewer on purpose.
                const int end = games >= 0 ? own.column("ended_by") : -1;
                const bool settled =
                    end >= 0 && !own.rows.empty() && own.rows.back()[static_cast<std::size_t>(end)] == "settled";
                if (games >= 0 && !own.rows.empty() && !settled &&
                    own.rows.back()[static_cast<std::size_t>(games)] != askedCell)
                    summary.shortRuns.push_back(
                        run.id + " (" +
                        std::to_string(std::atoll(own.rows.back()[static_cast<std::size_t>(games)].c_str()) - before) +
                        ")");
            }
            if (!merged[t].write(rows, error))
                return false;
        }
        // Runs finished before runs recorded their parameters have NA.
        TsvTable ran;
        std::string why;
        std::map<std::string, std::string> values;
        if (readTsvFile(rd + "/parameters.tsv", ran, why) && ran.header.size() == 2)
            for (const auto& row : ran.rows)
                values[row[0]] = row[1];
        rows = experimentCell + "\t" + run.id;
        for (const ParameterInfo& p : parameterTable()) {
            const auto found = values.find(p.name);
            rows += '\t';
            rows += found == values.end() ? std::string(tsvMissing) : found->second;
        }
        rows += '\n';
        if (!parameters.write(rows, error))
            return false;
        ++summary.finished;
    }
    for (int t = 0; t < 3; ++t)
        if (!merged[t].commit(error))
            return false;
    return parameters.commit(error);
}
