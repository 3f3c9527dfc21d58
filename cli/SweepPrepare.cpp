#include "cli/SweepDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <set>

#include "cli/ContentDigest.h"
#include "document/ParameterTable.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* versionPrefix = "# nolva-sweep ";
// experiment.toml's record of each start file: its digest and its path.
constexpr const char* startRecordPrefix = "# start sha256 ";

// The first line that differs between two script templates, comments
// (the experiment's name) left aside: "" when the runs are the same. Runs
// that only play more games are the same runs made longer: longer then
// says so, and they go on from where they stopped.
std::string definitionChange(const std::string& before, const std::string& after, bool& longer)
{
    longer = false;
    const auto commands = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            // Checkpoints change no result: a sweep may start or stop
            // keeping them, or keep them more or less often, and go on.
            if (!line.empty() && line[0] != '#' && line.rfind("checkpoint-every ", 0) != 0)
                lines.push_back(line);
        }
        return lines;
    };
    const std::vector<std::string> a = commands(before), b = commands(after);
    const auto games = [](const std::string& line) -> long long {
        if (line.rfind("step ", 0) != 0 || line.size() == 5 || line.find_first_not_of("0123456789", 5) != std::string::npos)
            return -1;
        return std::atoll(line.c_str() + 5);
    };
    const auto shown = [](const std::string& line) {
        std::string text;
        for (char c : line)
            text += static_cast<unsigned char>(c) < 0x20 ? std::string("...") : std::string(1, c);
        return "'" + printableText(text, 120) + "'";
    };
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        if (k < a.size() && k < b.size() && a[k] == b[k])
            continue;
        if (k < a.size() && k < b.size() && games(a[k]) >= 0 && games(b[k]) > games(a[k])) {
            longer = true;
            continue;
        }
        if (k >= a.size())
            return "now also " + shown(b[k]);
        if (k >= b.size())
            return shown(a[k]) + " is gone";
        return shown(a[k]) + " is now " + shown(b[k]);
    }
    return {};
}

// The experiment's name, as its script template's first line holds it
// ("# NAME, run <id>"); the template is rewritten whenever the name changes,
// so a renamed experiment's tables carry its new name.
std::string experimentNameOf(const std::string& pattern)
{
    const std::string_view first = std::string_view(pattern).substr(0, pattern.find('\n'));
    constexpr std::string_view lead = "# ", tail = ", run \x01";
    if (first.size() < lead.size() + tail.size() || first.substr(0, lead.size()) != lead ||
        first.substr(first.size() - tail.size()) != tail)
        return std::string(tsvMissing);
    return std::string(first.substr(lead.size(), first.size() - lead.size() - tail.size()));
}

}  // namespace

bool SweepDirectory::anyRunBegun() const
{
    DIR* folder = ::opendir((dir + "/runs").c_str());
    if (!folder)
        return false;
    bool begun = false;
    while (const dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            begun = true;
    ::closedir(folder);
    return begun;
}

std::string SweepDirectory::startCopy(const std::string& sha256, const std::string& path) const
{
    return dir + "/start/" + sha256 + "/" + path.substr(path.rfind('/') + 1);
}

// The bytes the experiment read of each start file, kept under their digest:
// the runs start from this copy, so that a file changed or replaced while the
// sweep runs, on this machine or another, changes none of them.
bool SweepDirectory::keepStartFiles(const Experiment& e, std::string& error) const
{
    for (const StartFile& file : e.startFiles) {
        const std::string copy = startCopy(file.sha256, file.path);
        std::error_code ec;
        fs::create_directories(fs::path(copy).parent_path(), ec);
        if (ec) {
            error = printablePath(fs::path(copy).parent_path().string()) + ": " + ec.message();
            return false;
        }
        std::string kept, why;
        if (readRegularFile(copy, kept, why, file.bytes.size()) && kept == file.bytes)
            continue;
        if (!replaceFileContents(copy, file.bytes, error))
            return false;
    }
    return true;
}

bool SweepDirectory::prepare(const Experiment& e, const std::string& version, std::string& error)
{
    std::error_code ec;
    fs::create_directories(dir + "/runs", ec);
    if (ec) {
        error = printablePath(dir) + ": " + ec.message();
        return false;
    }
    // A run is what it runs: its script (made from the template), its
    // values and its seed. A rerun keeps every run it had, by id, runs only
    // what is new (added seeds or values), and a change of a comment or of
    // the order of keys changes nothing; a change of what the runs do (games,
    // a fixed value, the start file, which parameters vary) would mix
    // results, so it needs a directory of its own.
    const std::string pattern = scriptTemplate(e);
    std::string columns = "run_id\tseed";
    for (const VariedParameter& v : e.varied)
        columns += "\t" + v.column;
    // A start file is known by its content, each run by the digest of the
    // file it starts from: a file changed under its name is another start.
    const bool digested = !e.startFiles.empty();
    const std::string columnsBefore = columns;  // as sweeps wrote them before they knew digests
    if (digested)
        columns += std::string("\t") + startDigestColumn;
    std::map<std::string, std::string> digests;  // path -> SHA-256
    for (const StartFile& file : e.startFiles)
        digests[file.path] = file.sha256;
    const auto fileColumn = std::find_if(e.varied.begin(), e.varied.end(), [](const VariedParameter& v) { return v.isFile; });
    const auto startOf = [&](const std::vector<std::string>& values) -> const std::string& {
        return fileColumn == e.varied.end() ? e.start : values[static_cast<std::size_t>(fileColumn - e.varied.begin())];
    };
    std::string earlierList, earlierPattern;
    bool longer = false;  // the same runs, asked for more games
    const bool resumed = readText(dir + "/runs.tsv", earlierList);
    std::map<std::string, std::string> earlierIds;  // values and seed -> id
    std::map<std::string, std::string> earlierCombinations;  // values -> "p12"
    std::set<std::string> used;
    std::size_t width = 0;
    long long highest = 0;
    if (resumed) {
        if (readText(dir + "/script-template.txt", earlierPattern)) {
            const std::string change = definitionChange(earlierPattern, pattern, longer);
            if (!change.empty()) {
                // The games a run is measured at follow games unless
                // measure_every is given.
                const bool moreGames = change.rfind("'trace ", 0) == 0;
                error = printablePath(dir) + ": its runs were made with another definition (" + change + ")" +
                        (moreGames ? "; to make its runs longer, raise only games and give measure_every" : "") +
                        "; choose another directory with -o";
                return false;
            }
        } else {
            std::string earlier;
            readText(dir + "/experiment.toml", earlier);
            if (earlier.rfind(versionPrefix, 0) == 0)
                earlier.erase(0, earlier.find('\n') + 1);
            if (earlier.rfind("# defaults:", 0) == 0)
                earlier.erase(0, earlier.find('\n') + 1);
            while (earlier.rfind(startRecordPrefix, 0) == 0)
                earlier.erase(0, earlier.find('\n') + 1);
            if (earlier != e.text) {
                error = printablePath(dir) + ": holds the results of another experiment (its experiment.toml differs from " +
                        printablePath(e.path) + "); choose another directory with -o";
                return false;
            }
        }
        TsvTable table;
        if (!parseTsv(earlierList, dir + "/runs.tsv", table, error))
            return false;
        const std::string header = tsvLine(table.header);
        const bool recorded = header == columns + "\n" && digested;
        if (header != columns + "\n" && !(digested && header == columnsBefore + "\n")) {
            error = printablePath(dir) + ": its runs vary other parameters (" + printableText(header) +
                    "); choose another directory with -o";
            return false;
        }
        // Made by a nolva-sweep that knew start files by their names only:
        // what its runs started from cannot be told, so its digest is taken
        // from the file as it is now only while no run has begun.
        if (digested && !recorded && anyRunBegun()) {
            error = printablePath(dir) + ": its runs were made by an earlier nolva-sweep that did not record what " +
                    printablePath(e.startFiles[0].path) +
                    (e.startFiles.size() > 1 ? " and the other start files held" : " held") +
                    ", so they cannot be told from runs of a changed file; choose another directory with -o";
            return false;
        }
        for (const auto& row : table.rows) {
            const std::vector<std::string> values(row.begin() + 2, row.end() - (recorded ? 1 : 0));
            if (recorded) {
                const std::string& path = startOf(values);
                const auto now = digests.find(path);
                if (now != digests.end() && now->second != row.back()) {
                    error = printablePath(dir) + ": start file " + printablePath(path) +
                            " is not the one its runs started from (SHA-256 recorded " +
                            printableText(row.back(), 80) + ", now " + now->second +
                            "); put that file back, or choose another directory with -o";
                    return false;
                }
            }
            const std::string tuple = tsvLine(values);
            earlierIds[tuple + row[1]] = row[0];
            used.insert(row[0]);
            const std::size_t dash = row[0].find("-s");
            if (row[0].size() > 1 && row[0][0] == 'p' && dash != std::string::npos) {
                const std::string number = row[0].substr(1, dash - 1);
                if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
                    earlierCombinations.emplace(tuple, "p" + number);
                    width = std::max(width, number.size());
                    highest = std::max(highest, std::atoll(number.c_str()));
                }
            }
        }
    }
    const std::string copy = dir + "/experiment.toml";
    // The start-up value of every parameter the file leaves alone, so that
    // the record says what the runs assumed.
    std::string defaults = "# defaults:";
    const Parameters startup;
    for (const ParameterInfo& p : parameterTable())
        defaults += std::string(" ") + p.name + " = " + tsvNumber(p.get(startup)) + ";";
    defaults.back() = '\n';
    std::string starts;
    for (const StartFile& file : e.startFiles)
        starts += std::string(startRecordPrefix) + file.sha256 + " " + file.path + "\n";
    if (!keepStartFiles(e, error))
        return false;
    const std::string record = versionPrefix + version + "\n" + defaults + starts + e.text;
    std::string current;
    if ((!readText(copy, current) || current != record) && !replaceFileContents(copy, record, error))
        return false;

    // The run list and one script template: the runs' own directories and
    // scripts are made when each run starts, so preparing costs one pass
    // over the runs in memory however large the sweep, and a rerun writes
    // nothing that has not changed.
    std::string list = columns + "\n";
    std::map<std::string, std::string> newCombinations;
    forEachRun(e, [&](const SweepRun& run) {
        std::string id = run.id;
        if (resumed) {
            const std::string tuple = tsvLine(run.values);
            const auto known = earlierIds.find(tuple + std::to_string(run.seed));
            if (known != earlierIds.end()) {
                id = known->second;
            } else {
                // A new seed of known values keeps their number; new values
                // get numbers after the earlier ones.
                auto combination = earlierCombinations.find(tuple);
                if (combination == earlierCombinations.end()) {
                    combination = newCombinations.find(tuple);
                    if (combination == newCombinations.end()) {
                        std::string number = std::to_string(++highest);
                        if (number.size() < width)
                            number.insert(0, width - number.size(), '0');
                        combination = newCombinations.emplace(tuple, "p" + number).first;
                    }
                }
                id = combination->second + "-s" + std::to_string(run.seed);
                while (used.count(id))
                    id += "b";
            }
            used.insert(id);
        }
        list += id;
        list += '\t';
        list += std::to_string(run.seed);
        for (const std::string& value : run.values) {
            list += '\t';
            list += value;
        }
        if (digested) {
            list += '\t';
            list += digests[startOf(run.values)];
        }
        list += '\n';
    });
    // Finished runs asked for more games are finished no more: one that kept
    // its state goes on from it, its traces with it; one that did not plays
    // again from its start. Its final row stays beside, until the longer run
    // replaces it.
    if (longer)
        for (const std::string& id : used) {
            const std::string rd = runDir(id);
            if (!entryExists(rd + "/final.tsv"))
                continue;
            if (entryExists(rd + "/" + runFinalState)) {
                std::vector<std::pair<std::string, std::string>> moves;
                for (const char* beside : {"", ".step", ".log"})
                    if (entryExists(rd + "/" + runFinalState + beside))
                        moves.emplace_back(rd + "/" + runFinalState + beside, rd + "/" + runCheckpoint + beside);
                for (const char* trace : {"/trace.tsv", "/categories.tsv"})
                    if (entryExists(rd + trace))
                        moves.emplace_back(rd + trace, rd + trace + partSuffix);
                for (const auto& [from, to] : moves)
                    if (::rename(from.c_str(), to.c_str()) != 0) {
                        error = pathError(from, errno);
                        return false;
                    }
            }
            if (::rename((rd + "/final.tsv").c_str(), (rd + "/final.tsv.shorter").c_str()) != 0) {
                error = pathError(rd + "/final.tsv", errno);
                return false;
            }
        }
    if (earlierPattern != pattern && !replaceFileContents(dir + "/script-template.txt", pattern, error))
        return false;
    if (resumed && earlierList == list)
        return true;
    return replaceFileContents(dir + "/runs.tsv", list, error);
}

bool SweepDirectory::readRuns(RunList& list, std::string& error)
{
    TsvTable table;
    if (!readTsvFile(dir + "/runs.tsv", table, error)) {
        error += " (not a sweep directory?)";
        return false;
    }
    if (table.header.size() < 2 || table.header[0] != "run_id" || table.header[1] != "seed") {
        error = printablePath(dir) + "/runs.tsv: damaged (no run_id and seed columns)";
        return false;
    }
    if (!readRegularFile(dir + "/script-template.txt", pattern, error))
        return false;
    list = RunList();
    list.experiment = experimentNameOf(pattern);
    // The digests of the start files are the runs' own, not a varied column.
    const bool digest = table.header.size() > 2 && table.header.back() == startDigestColumn;
    list.columns.assign(table.header.begin() + 2, table.header.end() - (digest ? 1 : 0));
    list.runs.reserve(table.rows.size());
    for (std::vector<std::string>& cells : table.rows) {
        RunEntry run;
        run.id = std::move(cells[0]);
        char* end = nullptr;
        const unsigned long seed = std::strtoul(cells[1].c_str(), &end, 10);
        if (run.id.empty() || run.id.find_first_of("/\\") != std::string::npos || run.id[0] == '.' ||
            *end != '\0' || cells[1].empty() || seed > 4294967295UL) {
            error = printablePath(dir) + "/runs.tsv: damaged (run '" + printableText(run.id) + "')";
            return false;
        }
        run.seed = static_cast<std::uint32_t>(seed);
        if (digest) {
            if (!isSha256Hex(cells.back())) {
                error = printablePath(dir) + "/runs.tsv: damaged (run '" + printableText(run.id) + "': '" +
                        printableText(cells.back(), 80) + "' is not a SHA-256 digest)";
                return false;
            }
            run.startSha256 = std::move(cells.back());
            cells.pop_back();
        }
        run.values.assign(std::make_move_iterator(cells.begin() + 2), std::make_move_iterator(cells.end()));
        list.runs.push_back(std::move(run));
    }
    return true;
}
