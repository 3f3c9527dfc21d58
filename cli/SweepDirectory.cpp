/*
 * Keeps a sweep of many runs on disk so that it can be stopped, continued and extended. prepare()
 * checks the experiment against what the directory already holds and writes the run list and
 * script template; readRuns() loads both, and must come before start(), startGames() and
 * collect(), which use the template it stores. start() takes a run's lock and launches the
 * simulator, and finish() settles the run once the caller has its wait status. collect() then
 * merges the tables of the finished runs. The files carry the state: final.tsv under its own name
 * marks a finished run, failed.txt a failed one.
 */
#include "cli/SweepDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/Spawn.h"
#include "document/Checkpoint.h"
#include "document/MeasureTable.h"
#include "document/ParameterTable.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* versionPrefix = "# nolva-sweep ";
// The merged tables, each made of the runs' tables of the same name.
const char* const tableNames[] = {"trace.tsv", "final.tsv", "systems.tsv"};
// What a report shows of a failed runner's error output.
constexpr int tailLines = 5;
// A limit for all the lines of a tail together, not for each.
constexpr std::size_t tailBytes = 1000;

// The name an output has until finish() renames it, so that an unfinished table is not taken for a
// result.
std::string part(const std::string& path)
{
    return path + partSuffix;
}

// The outputs the runner appends to as the games go.
bool isTrace(std::string_view name)
{
    // removeLeftovers() spares the partial files of these while a checkpoint exists; other partial
    // outputs go in either case.
    return name == "trace.tsv" || name == "categories.tsv";
}

// Table rows without their header, each line ending in a newline.
std::string_view rowsOf(std::string_view text)
{
    // A text without a newline is a header alone and gives no rows. The result points into text
    // and is valid only as long as that is.
    const std::size_t end = text.find('\n');
    return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

// Puts prefix and suffix around each line: rows "1\n2" with prefix "a\t" and suffix "\t9" add
// "a\t1\t9\n" and "a\t2\t9\n". A last line without a newline gets one, so the next run's rows
// cannot run into it.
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

// lstat() does not follow links, so a symbolic link counts as existing even when its target is
// gone.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Written in place without a flush to the disk: a script is made again from
// the experiment whenever it is missing or differs, so losing one costs
// nothing, and preparing a large sweep must not wait for the disk per run.
bool writeSmallFile(const std::string& path, const std::string& text, std::string& error)
{
    // With O_NOFOLLOW a symbolic link in the file's place makes the open fail, so nothing is
    // written through it to another file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = pathError(path, errno);
        return false;
    }
    const int failure = writeAll(fd, text);
    // close() can report a late write error, so it counts as well; an earlier failure of the write
    // takes precedence, being the first cause.
    if (::close(fd) != 0 && failure == 0) {
        error = pathError(path, errno);
        return false;
    }
    if (failure != 0) {
        error = pathError(path, failure);
        return false;
    }
    return true;
}

// Gives " (process 4711)" for a lock file holding "4711\n". The holder empties the file before it
// writes its pid, so a reader may find nothing; anything but digits gives "" and the message
// simply names no process.
std::string lockHolder(int fd)
{
    char buffer[64] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos && !pid.empty() ? " (process " + pid + ")" : "";
}

// The first line that differs between two script templates, comments
// (the experiment's name) left aside: "" when the runs are the same.
std::string definitionChange(const std::string& before, const std::string& after)
{
    // Splits a template into the lines that count for the comparison: empty lines, comments and
    // the checkpoint interval are dropped.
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
    // The template marks the places to fill in with control characters; they are shown as "..." to
    // keep the message readable.
    const auto shown = [](const std::string& line) {
        std::string text;
        for (char c : line)
            text += static_cast<unsigned char>(c) < 0x20 ? std::string("...") : std::string(1, c);
        return "'" + printableText(text, 120) + "'";
    };
    // Lines are compared by position and the first difference ends the search. "step 100" against
    // "step 200" gives "'step 100' is now 'step 200'"; a command inserted in the middle is
    // reported as a change of the line it pushed down.
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        if (k < a.size() && k < b.size() && a[k] == b[k])
            continue;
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
    // The length is tested first, so that lead and tail cannot overlap and the sizes below cannot
    // wrap. "# heat, run \x01" gives "heat"; a first line of another form gives the missing-value
    // mark.
    if (first.size() < lead.size() + tail.size() || first.substr(0, lead.size()) != lead ||
        first.substr(first.size() - tail.size()) != tail)
        return std::string(tsvMissing);
    return std::string(first.substr(lead.size(), first.size() - lead.size() - tail.size()));
}

}  // namespace

// For callers to whom a missing file is an ordinary case: the message is dropped, and errno is not
// left at zero on failure.
bool readText(const std::string& path, std::string& text)
{
    std::string error;
    if (readRegularFile(path, text, error))
        return true;
    if (errno == 0)
        errno = EINVAL;
    return false;
}

// A non-empty NOLVA_SIM wins, then the simulator beside the running program. If that program's
// path cannot be read, the bare name is left for spawnProgram() to find on the PATH.
std::string defaultSimulator()
{
    if (const char* chosen = std::getenv("NOLVA_SIM"); chosen && *chosen)
        return chosen;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("nolva-sim") : (self.parent_path() / "nolva-sim").string();
}

// Writes the words as a line that can be pasted into a shell, for the record in failed.txt; the
// runs themselves are started from the list of words. An empty word becomes '' and it's becomes
// 'it'\''s', since a single quote cannot stand inside single quotes.
std::string shellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty())
            line += ' ';
        const bool plain = !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_-./=:,+@%") == std::string::npos;
        if (plain) {
            line += w;
            continue;
        }
        line += '\'';
        for (char c : w)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

// Collects lines from the end backwards until one of the two limits is reached or the text is used
// up. Newlines at the very end are removed first, so they do not count as lines.
std::string errorOutputTail(const std::string& text)
{
    constexpr auto none = std::string_view::npos;
    std::string_view rest(text);
    while (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    std::vector<std::string_view> lines;
    std::size_t end = rest.size();
    std::size_t bytes = 0;
    while (lines.size() < static_cast<std::size_t>(tailLines) && bytes < tailBytes) {
        // The test for end == 0 covers a text that begins with a newline: end - 1 would wrap
        // around and the search would start from the back again.
        const std::size_t newline = end == 0 ? none : rest.rfind('\n', end - 1);
        const std::size_t begin = newline == none ? 0 : newline + 1;
        std::string_view line = rest.substr(begin, end - begin);
        // The line that crosses the limit keeps its end: with 990 bytes taken, a line of 40 gives
        // its last 10.
        if (line.size() > tailBytes - bytes)
            line = line.substr(line.size() - (tailBytes - bytes));
        lines.push_back(line);
        bytes += line.size();
        if (newline == none)
            break;
        end = newline;
    }
    std::string out;
    // The lines were gathered last first, so they are put out in reverse; the one at index 0 is
    // the last and gets no newline.
    for (std::size_t k = lines.size(); k-- > 0;) {
        out += printableText(lines[k], tailBytes);
        if (k)
            out += '\n';
    }
    return out;
}

// The directory is made absolute once, so the paths built from it do not depend on a later working
// directory. From /w, "out/../a/" becomes "/w/a/" and then loses its slash; "/" alone stays.
SweepDirectory::SweepDirectory(std::string directory)
    : simulator(defaultSimulator()), dir(fs::absolute(directory).lexically_normal().string())
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
}

// Closing the descriptor gives up the lock that lock() took.
SweepDirectory::~SweepDirectory()
{
    if (lockFd >= 0)
        ::close(lockFd);
}

bool SweepDirectory::isFinished(const std::string& id) const
{
    return exists(runDir(id) + "/final.tsv");
}

// A checkpoint beside a final.tsv does not count: finish() removes it only after the tables are in
// place, so one may be left over.
bool SweepDirectory::canResume(const std::string& id) const
{
    return !isFinished(id) && exists(runDir(id) + "/" + runCheckpoint);
}

// Takes the directory for this process without waiting. The lock belongs to the open descriptor,
// so the kernel frees it when the process ends in whatever way, and a sweep.lock left on the disk
// blocks nobody.
bool SweepDirectory::lock(std::string& error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = printablePath(dir) + ": " + ec.message();
        return false;
    }
    const std::string path = dir + "/sweep.lock";
    // Opened without O_TRUNC, because a process that fails to get the lock would otherwise wipe
    // the holder's pid.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = pathError(path, errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept aside because lockHolder() and the calls after it may change errno.
        const int why = errno;
        error = why == EWOULDBLOCK ? printablePath(dir) + ": another nolva-sweep is working in this directory" +
                                         lockHolder(fd) + "; wait for it to end, or choose another directory with -o"
                                   : pathError(path, why);
        ::close(fd);
        return false;
    }
    // The pid serves only the message another process shows, so a failure to write it is ignored.
    // It is written after the lock is held, never over a holder's.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        writeAll(fd, pid);
    lockFd = fd;
    return true;
}

// Clears what an unfinished attempt left, without touching outputs that already have their final
// names. The caller must hold the run's lock, as start(), finish() and tidy() do, or it could
// delete files a live runner is writing.
void SweepDirectory::removeLeftovers(const std::string& rd) const
{
    // A run that kept a checkpoint goes on from it, and the runner cuts its
    // traces back to it: they stay.
    const bool resumable = exists(rd + "/" + runCheckpoint);
    for (const char* name : runOutputs)
        if (!resumable || !isTrace(name))
            ::unlink(part(rd + "/" + name).c_str());
    if (!resumable)
        ::unlink((rd + "/" + runCheckpoint + ".step").c_str());
    ::unlink((rd + "/game.log").c_str());
    // A save the runner did not finish leaves its temporary file behind.
    if (DIR* folder = ::opendir(rd.c_str())) {
        // The names are gathered first and deleted after closedir(), so the directory does not
        // change while it is being read.
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            // Seven characters of ".nolva-" and six more; other lengths are left alone.
            if (name.size() == 13 && name.rfind(".nolva-", 0) == 0)
                stale.push_back(rd + "/" + name);
        }
        ::closedir(folder);
        for (const std::string& path : stale)
            ::unlink(path.c_str());
    }
}

// Works in three stages: check that the directory's earlier runs fit this experiment, write the
// record, then list the runs under their old or new ids. Apart from making directories, nothing is
// written before the checks have passed, so a refused experiment leaves the earlier files as they
// were.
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
    std::string earlierList, earlierPattern;
    // A readable runs.tsv is what marks a directory as begun. It is written last, so a first
    // preparation that was cut short counts as new.
    const bool resumed = readText(dir + "/runs.tsv", earlierList);
    std::map<std::string, std::string> earlierIds;  // values and seed -> id
    std::map<std::string, std::string> earlierCombinations;  // values -> "p12"
    std::set<std::string> used;
    std::size_t width = 0;
    long long highest = 0;
    if (resumed) {
        if (readText(dir + "/script-template.txt", earlierPattern)) {
            const std::string change = definitionChange(earlierPattern, pattern);
            if (!change.empty()) {
                error = printablePath(dir) + ": its runs were made with another definition (" + change +
                        "); choose another directory with -o";
                return false;
            }
        } else {
            // Without an earlier template the experiment's own text is compared, once the version
            // and defaults lines that prepare() puts before it are removed. If such a line has no
            // newline, npos + 1 is 0 and nothing is erased.
            std::string earlier;
            readText(dir + "/experiment.toml", earlier);
            if (earlier.rfind(versionPrefix, 0) == 0)
                earlier.erase(0, earlier.find('\n') + 1);
            if (earlier.rfind("# defaults:", 0) == 0)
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
        // The order of the columns counts too, because the values are matched below as one joined
        // text.
        if (tsvLine(table.header) != columns + "\n") {
            error = printablePath(dir) + ": its runs vary other parameters (" + printableText(tsvLine(table.header)) +
                    "); choose another directory with -o";
            return false;
        }
        for (const auto& row : table.rows) {
            const std::vector<std::string> values(row.begin() + 2, row.end());
            // tsvLine() ends in a newline, which keeps the values apart from the seed in the key:
            // values 0.1 and 2 with seed 7 give "0.1\t2\n7". The lookup further down has to build
            // its key in the same way.
            const std::string tuple = tsvLine(values);
            earlierIds[tuple + row[1]] = row[0];
            used.insert(row[0]);
            // From "p12-s3" the dash is at 3 and the number is "12", which sets width to at least
            // 2 and highest to at least 12. Ids of another form are still kept and reserved, but
            // give no number to build on.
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
    // The last semicolon becomes the newline, so the defaults stay one comment line, which the
    // check above can remove whole.
    defaults.back() = '\n';
    const std::string recorded = versionPrefix + version + "\n" + defaults + e.text;
    std::string current;
    if ((!readText(copy, current) || current != recorded) && !replaceFileContents(copy, recorded, error))
        return false;

    // The run list and one script template: the runs' own directories and
    // scripts are made when each run starts, so preparing costs one pass
    // over the runs in memory however large the sweep, and a rerun writes
    // nothing that has not changed.
    std::string list = columns + "\n";
    // Shared by the seeds of one new combination, so that they all get the same number.
    std::map<std::string, std::string> newCombinations;
    // Each run is looked up by values and seed, not by the id it comes with, since added values
    // may have shifted the numbering. In a new directory the given id is used as it is.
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
                        // After "p012" the width is 3 and the next number, 13, becomes "013", so
                        // new ids look like the earlier ones. A number longer than the width is
                        // not cut.
                        std::string number = std::to_string(++highest);
                        if (number.size() < width)
                            number.insert(0, width - number.size(), '0');
                        combination = newCombinations.emplace(tuple, "p" + number).first;
                    }
                }
                id = combination->second + "-s" + std::to_string(run.seed);
                // An id already taken gets a "b", and another if need be, because the id names the
                // run's directory and two runs must not share one.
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
        list += '\n';
    });
    // The template goes before the list, so that a list never stands in a new directory without
    // the template its runs need. In a new directory earlierPattern is empty and the template is
    // written.
    if (earlierPattern != pattern && !replaceFileContents(dir + "/script-template.txt", pattern, error))
        return false;
    if (resumed && earlierList == list)
        return true;
    return replaceFileContents(dir + "/runs.tsv", list, error);
}

// Loads what prepare() wrote and checks it again, as the files may have been edited since. The
// template goes into pattern, from which the scripts are later filled in.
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
    list.columns.assign(table.header.begin() + 2, table.header.end());
    list.runs.reserve(table.rows.size());
    // The cells are moved out of the table row by row, so the table must not be used after this
    // loop.
    for (std::vector<std::string>& cells : table.rows) {
        RunEntry run;
        run.id = std::move(cells[0]);
        char* end = nullptr;
        const unsigned long seed = std::strtoul(cells[1].c_str(), &end, 10);
        // The id becomes part of a path, so separators and a leading dot are refused. strtoul()
        // also accepts an empty cell, hence its own test; text after the digits shows in *end, and
        // 4294967295 is the largest seed that fits 32 bits.
        if (run.id.empty() || run.id.find_first_of("/\\") != std::string::npos || run.id[0] == '.' ||
            *end != '\0' || cells[1].empty() || seed > 4294967295UL) {
            error = printablePath(dir) + "/runs.tsv: damaged (run '" + printableText(run.id) + "')";
            return false;
        }
        run.seed = static_cast<std::uint32_t>(seed);
        run.values.assign(std::make_move_iterator(cells.begin() + 2), std::make_move_iterator(cells.end()));
        list.runs.push_back(std::move(run));
    }
    return true;
}

// Used both to start the run and to record its failure, so the recorded command is the one that
// ran.
std::vector<std::string> SweepDirectory::command(const RunEntry& run) const
{
    const std::string rd = runDir(run.id);
    return {simulator, "--quiet", "--seed", std::to_string(run.seed), "--log", rd + "/game.log", rd + "/script.txt"};
}

// The order matters: lock the run, see that nobody finished it, clear old files, write the script,
// then launch. Busy means that another process has the run or has finished it; Failed leaves the
// reason in error. On success the lock passes to started and is held until finish(), and run must
// live as long, since started keeps a pointer to it.
SweepDirectory::Start SweepDirectory::start(const RunEntry& run, StartedRun& started, std::string& error) const
{
    const std::string rd = runDir(run.id);
    started = StartedRun();
    started.run = &run;
    // An existing directory is normal: an earlier attempt made it. Only this one level is made
    // here, so its parent must already exist.
    if (::mkdir(rd.c_str(), 0755) != 0 && errno != EEXIST) {
        error = pathError(rd, errno);
        return Start::Failed;
    }
    const std::string lockPath = rd + "/run.lock";
    // O_CLOEXEC keeps the descriptor out of the runner, which would otherwise share the lock and
    // hold it after we let go.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = pathError(lockPath, errno);
        return Start::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (errno == EWOULDBLOCK) {
            error = "run " + run.id + " is being run by another process";
            return Start::Busy;
        }
        error = pathError(lockPath, errno);
        return Start::Failed;
    }
    // Finished by another process while we waited for it.
    if (isFinished(run.id)) {
        ::close(fd);
        error = "run " + run.id + " has finished meanwhile";
        return Start::Busy;
    }
    // What an earlier, interrupted attempt left goes first (the trace
    // appends); only now, with the run ours, is that safe.
    removeLeftovers(rd);
    ::unlink((rd + "/failed.txt").c_str());
    std::string script;
    if (!fillScript(pattern, run.id, rd, run.values, script)) {
        ::close(fd);
        error = printablePath(dir) + "/script-template.txt: damaged";
        return Start::Failed;
    }
    if (!writeSmallFile(rd + "/script.txt", script, error)) {
        ::close(fd);
        return Start::Failed;
    }

    // Input and output stay at /dev/null; the error output goes to a file, from which collect()
    // quotes the end if the run fails.
    ChildSetup setup;
    setup.errors = rd + "/stderr.txt";
    // nolva-sim cannot tidy up after itself anyway; what it leaves, the next
    // attempt removes.
    setup.deathSignal = SIGKILL;
    const pid_t pid = spawnProgram(command(run), setup, error);
    if (pid < 0) {
        ::close(fd);
        return Start::Failed;
    }
    started.pid = pid;
    started.lock = fd;
    return Start::Started;
}

// Settles a run whose process has ended: its outputs are kept only if it exited with 0, was not
// interrupted and left every expected partial file. Otherwise the leftovers go and, unless it was
// interrupted, the failure is recorded. Returns whether the results were kept.
bool SweepDirectory::finish(StartedRun& started, int waitStatus, bool interrupted) const
{
    const RunEntry& run = *started.run;
    const std::string rd = runDir(run.id);
    ::unlink((rd + "/game.log").c_str());
    const bool ended = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    bool complete = ended && !interrupted;
    for (const char* name : runOutputs)
        complete = complete && exists(part(rd + "/" + name));
    bool kept = false;
    if (complete) {
        kept = true;
        // After one failed rename the rest are skipped, and the run is treated as not kept.
        for (const char* name : runOutputs)
            if (kept && ::rename(part(rd + "/" + name).c_str(), (rd + "/" + name).c_str()) != 0)
                kept = false;
        // The checkpoint goes only now that the tables have their final names; until then it is
        // what a new attempt could go on from.
        if (kept) {
            ::unlink((rd + "/" + runCheckpoint).c_str());
            ::unlink((rd + "/" + runCheckpoint + ".step").c_str());
            // An empty stderr.txt says nothing and is removed; one with warnings stays even though
            // the run succeeded.
            struct stat info {};
            if (::stat((rd + "/stderr.txt").c_str(), &info) == 0 && info.st_size == 0)
                ::unlink((rd + "/stderr.txt").c_str());
            ::unlink((rd + "/failed.txt").c_str());
        }
    }
    if (!kept) {
        removeLeftovers(rd);
        // An interruption is no fault of the run, so no failed.txt is written and collect() counts
        // the run as missing, not as failed.
        if (interrupted) {
            ::unlink((rd + "/stderr.txt").c_str());
        } else {
            std::string why;
            if (WIFEXITED(waitStatus))
                why = "exit status " + std::to_string(WEXITSTATUS(waitStatus));
            else if (WIFSIGNALED(waitStatus))
                why = std::string("killed by signal ") + strsignal(WTERMSIG(waitStatus));
            // "exit status 0" would explain nothing, so it is replaced.
            if (ended)
                why = "its tables are missing";
            recordFailure(run, why);
        }
    }
    // Released last: another process may take the run as soon as the lock is free, and must find
    // its files settled.
    if (started.lock >= 0)
        ::close(started.lock);
    started.lock = -1;
    started.pid = -1;
    return kept;
}

// Finds how many games the run's start file had already played, 0 if it has none or it cannot be
// read. Answers are kept in known by file name, zeros included, so a file shared by many runs is
// read once.
long long SweepDirectory::startGames(const RunEntry& run, std::map<std::string, long long>& known) const
{
    std::string script;
    if (!fillScript(pattern, run.id, runDir(run.id), run.values, script))
        return 0;
    std::size_t at = std::string::npos, length = 0;
    // The earlier of the two commands wins. A command not found gives npos, which is never below
    // at, and the newline in front makes it match only at the start of a line.
    for (const std::string command : {"\nopen ", "\nstart-from "})
        if (const std::size_t found = script.find(command); found < at) {
            at = found;
            length = command.size();
        }
    if (at == std::string::npos)
        return 0;
    const std::size_t end = script.find('\n', at + 1);
    // In "# x\nopen base.cp\nstep 5" at is 3, length 6 and end 16, which gives the 7 characters
    // "base.cp". The search for end starts at at + 1 because the match itself begins with a
    // newline.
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

// Writes the reason on the first line and the command on the second, the form collect() takes
// apart. If the file cannot be written, the run is later counted as missing.
void SweepDirectory::recordFailure(const RunEntry& run, const std::string& why) const
{
    std::string error;
    writeSmallFile(runDir(run.id) + "/failed.txt", printableText(why) + "\n" + shellLine(command(run)) + "\n", error);
}

void SweepDirectory::tidy(const RunEntry& run) const
{
    const std::string rd = runDir(run.id);
    // Opened without O_CREAT: a run without a lock file was never started here and has nothing to
    // tidy.
    const int fd = ::open((rd + "/run.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // If another process holds the lock, the run is at work and its files are left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !isFinished(run.id))
        removeLeftovers(rd);
    ::close(fd);
}

// Merges the tables of the finished runs and sorts the others into failed and missing. All four
// outputs are committed at the end, after every run has been read, so an unreadable table stops
// the merge before any of them is committed.
bool SweepDirectory::collect(const RunList& list, Summary& summary, std::string& error) const
{
    std::string prefixHeader = "experiment\trun_id\tseed";
    for (const std::string& c : list.columns)
        prefixHeader += "\t" + c;
    // In the order of tableNames, which the loops below index together: 0 is the trace, 1 the
    // final table with its extra column, 2 the systems.
    const std::string headers[3] = {prefixHeader + "\t" + measurementHeader() + "\n",
                                    prefixHeader + "\t" + measurementHeader() + "\tgames_asked\n",
                                    prefixHeader + "\t" + categoryHeader() + "\n"};
    // The games every run was asked to play (its script's step): a run
    // whose population fell below two agents played fewer, and says so.
    std::string gamesAsked = std::string(tsvMissing);
    // The 6 is the length of "\nstep ": for "\nstep 500\n" the next newline is 9 further on, and 9
    // - 6 leaves the 3 characters "500".
    if (const std::size_t step = pattern.find("\nstep "); step != std::string::npos)
        gamesAsked = pattern.substr(step + 6, pattern.find('\n', step + 1) - step - 6);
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
    summary.gamesAsked = gamesAsked;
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
                // The file's closing newline appears in the printable text as a backslash and an
                // n, which are cut off.
                if (report.size() >= 2 && report.compare(report.size() - 2, 2, "\\n") == 0)
                    report.erase(report.size() - 2);
                std::string stderrText;
                if (readText(rd + "/stderr.txt", stderrText) && !stderrText.empty()) {
                    const std::string tail = errorOutputTail(stderrText);
                    // A short error output fits on one line: "bad file\n" has 9 bytes and its tail
                    // 8, so nothing was left out. Otherwise the tail is indented and the full file
                    // is named.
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
        // The cells follow the order of prefixHeader, so every row lines up with the headers
        // written above.
        std::string prefix = experimentCell + "\t" + run.id + "\t" + std::to_string(run.seed);
        for (const std::string& v : run.values)
            prefix += "\t" + v;
        prefix += "\t";
        for (int t = 0; t < 3; ++t) {
            if (!readRegularFile(rd + "/" + tableNames[t], table, error))
                return false;
            rows.clear();
            // A run that starts from a checkpoint goes on counting its games.
            long long asked = 0;
            // asked is set inside this condition; a missing mark, or a number that is not above
            // zero, leaves known false and the column shows the missing mark.
            const bool known = gamesAsked != tsvMissing && (asked = std::atoll(gamesAsked.c_str())) > 0;
            const long long before = known ? startGames(run, startFiles) : 0;
            // With 1000 games in the start file and 500 asked, the run should end at 1500.
            const std::string askedCell = known ? std::to_string(before + asked) : std::string(tsvMissing);
            appendPrefixed(rows, prefix, rowsOf(table), t == 1 ? "\t" + askedCell : "");
            if (t == 1 && known) {
                TsvTable own;
                std::string why;
                // A table that cannot be parsed, or has no games column, gives -1 and is not
                // checked for being short.
                const int games = parseTsv(table, rd + "/final.tsv", own, why) ? own.column("games") : -1;
                // The last row holds the count reached. If it says 1200 where 1500 was due after a
                // start at 1000, the run is listed with the 200 games it played itself.
                if (games >= 0 && !own.rows.empty() && own.rows.back()[static_cast<std::size_t>(games)] != askedCell)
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
        // Looked up by name, not by position, so a run that recorded fewer parameters, or in
        // another order, still fills the right columns.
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
    // The tables are committed one after another; if one fails, those after it are not committed.
    for (int t = 0; t < 3; ++t)
        if (!merged[t].commit(error))
            return false;
    return parameters.commit(error);
}
