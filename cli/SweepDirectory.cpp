#include "cli/SweepDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/MeasureTable.h"
#include "io/FileReplacement.h"
#include "io/Tsv.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* versionPrefix = "# nolva-sweep ";
// The merged tables, each made of the runs' tables of the same name.
const char* const tableNames[] = {"trace.tsv", "final.tsv", "systems.tsv"};

std::string part(const std::string& path)
{
    return path + partSuffix;
}

// Table rows without their header, each line ending in a newline.
std::string rowsOf(const std::string& text)
{
    const std::size_t end = text.find('\n');
    if (end == std::string::npos)
        return {};
    std::string rows = text.substr(end + 1);
    if (!rows.empty() && rows.back() != '\n')
        rows += '\n';
    return rows;
}

std::string prefixed(const std::string& prefix, const std::string& rows)
{
    std::string out;
    std::size_t start = 0;
    while (start < rows.size()) {
        const std::size_t end = rows.find('\n', start);
        out += prefix + rows.substr(start, end + 1 - start);
        start = end + 1;
    }
    return out;
}

}  // namespace

bool readText(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string read;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        read.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    const int saved = errno;
    std::fclose(file);
    errno = saved;
    if (failed)
        return false;
    text = std::move(read);
    return true;
}

std::string defaultSimulator()
{
    if (const char* chosen = std::getenv("NOLVA_SIM"); chosen && *chosen)
        return chosen;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("nolva-sim") : (self.parent_path() / "nolva-sim").string();
}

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

SweepDirectory::SweepDirectory(std::string directory)
    : simulator(defaultSimulator()), dir(fs::absolute(directory).lexically_normal().string())
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
}

bool SweepDirectory::isFinished(const std::string& id) const
{
    return fs::exists(runDir(id) + "/final.tsv");
}

bool SweepDirectory::prepare(const Experiment& e, const std::string& version, std::string& error)
{
    std::error_code ec;
    fs::create_directories(dir + "/runs", ec);
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    // Rerunning the same experiment finishes it; another one would mix
    // results, so it needs a directory of its own.
    const std::string copy = dir + "/experiment.toml";
    std::string earlier;
    if (readText(copy, earlier)) {
        if (earlier.rfind(versionPrefix, 0) == 0)
            earlier.erase(0, earlier.find('\n') + 1);
        if (earlier != e.text) {
            error = dir + ": holds the results of another experiment (its experiment.toml differs from " + e.path +
                    "); choose another directory with -o";
            return false;
        }
    }
    if (!replaceFileContents(copy, versionPrefix + version + "\n" + e.text, error))
        return false;

    std::string list = "run_id\tseed";
    for (const VariedParameter& v : e.varied)
        list += "\t" + v.column;
    list += "\n";
    for (const SweepRun& run : sweepRuns(e)) {
        list += run.id + "\t" + std::to_string(run.seed);
        for (const std::string& value : run.values)
            list += "\t" + value;
        list += "\n";
        const std::string rd = runDir(run.id);
        fs::create_directories(rd, ec);
        if (ec) {
            error = rd + ": " + ec.message();
            return false;
        }
        const std::string script = runScript(e, run, rd);
        if (!replaceFileContents(rd + "/script.txt", script, error))
            return false;
    }
    return replaceFileContents(dir + "/runs.tsv", list, error);
}

bool SweepDirectory::readRuns(RunList& list, std::string& error) const
{
    std::string text;
    if (!readText(dir + "/runs.tsv", text)) {
        error = dir + "/runs.tsv: " + std::strerror(errno ? errno : ENOENT) + " (not a sweep directory?)";
        return false;
    }
    list = RunList();
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::vector<std::string> cells =
            splitTsvLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
        if (cells.size() < 2) {
            error = dir + "/runs.tsv: damaged";
            return false;
        }
        if (header) {
            list.columns.assign(cells.begin() + 2, cells.end());
            header = false;
            continue;
        }
        RunEntry run;
        run.id = cells[0];
        run.seed = static_cast<std::uint32_t>(std::strtoul(cells[1].c_str(), nullptr, 10));
        run.values.assign(cells.begin() + 2, cells.end());
        if (run.values.size() != list.columns.size() || run.id.find('/') != std::string::npos) {
            error = dir + "/runs.tsv: damaged";
            return false;
        }
        list.runs.push_back(run);
    }
    return true;
}

std::vector<std::string> SweepDirectory::command(const RunEntry& run) const
{
    const std::string rd = runDir(run.id);
    return {simulator, "--quiet", "--seed", std::to_string(run.seed), "--log", rd + "/game.log", rd + "/script.txt"};
}

pid_t SweepDirectory::start(const RunEntry& run, std::string& error) const
{
    const std::string rd = runDir(run.id);
    // What an earlier, interrupted attempt left goes first: the trace appends.
    for (const char* name : runOutputs)
        fs::remove(part(rd + "/" + name));
    fs::remove(rd + "/failed.txt");

    const std::vector<std::string> words = command(run);
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string errPath = rd + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = words[0] + ": " + std::strerror(failure);
        return -1;
    }
    return pid;
}

bool SweepDirectory::finish(const RunEntry& run, int waitStatus, bool interrupted) const
{
    const std::string rd = runDir(run.id);
    fs::remove(rd + "/game.log");
    const bool ended = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    bool complete = ended && !interrupted;
    for (const char* name : runOutputs)
        complete = complete && fs::exists(part(rd + "/" + name));
    if (complete) {
        std::error_code ec;
        for (const char* name : runOutputs)
            if (!ec)
                fs::rename(part(rd + "/" + name), rd + "/" + name, ec);
        if (!ec) {
            if (fs::exists(rd + "/stderr.txt") && fs::file_size(rd + "/stderr.txt") == 0)
                fs::remove(rd + "/stderr.txt");
            return true;
        }
    }
    for (const char* name : runOutputs)
        fs::remove(part(rd + "/" + name));
    if (interrupted) {
        fs::remove(rd + "/stderr.txt");
        return false;
    }
    std::string why;
    if (WIFEXITED(waitStatus))
        why = "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    else if (WIFSIGNALED(waitStatus))
        why = std::string("killed by signal ") + strsignal(WTERMSIG(waitStatus));
    if (ended)
        why = "its tables are missing";
    std::ofstream(rd + "/failed.txt", std::ios::binary | std::ios::trunc) << why << "\n" << shellLine(command(run)) << "\n";
    return false;
}

bool SweepDirectory::runOne(const RunEntry& run) const
{
    if (isFinished(run.id))
        return true;
    std::string error;
    const pid_t pid = start(run, error);
    if (pid < 0) {
        std::ofstream(runDir(run.id) + "/failed.txt", std::ios::binary | std::ios::trunc)
            << error << "\n" << shellLine(command(run)) << "\n";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return finish(run, status, false);
}

bool SweepDirectory::collect(const RunList& list, Summary& summary, std::string& error) const
{
    std::string prefixHeader = "run_id\tseed";
    for (const std::string& c : list.columns)
        prefixHeader += "\t" + c;
    std::string merged[3] = {prefixHeader + "\t" + measurementHeader() + "\n",
                             prefixHeader + "\t" + measurementHeader() + "\n",
                             prefixHeader + "\t" + categoryHeader() + "\n"};
    summary = Summary();
    for (const RunEntry& run : list.runs) {
        const std::string rd = runDir(run.id);
        if (!isFinished(run.id)) {
            std::string failure;
            if (readText(rd + "/failed.txt", failure)) {
                std::string stderrText;
                readText(rd + "/stderr.txt", stderrText);
                const std::size_t firstLine = failure.find('\n');
                std::string report = "run " + run.id + " failed (" + failure.substr(0, firstLine) + ")\n  command: " +
                                     failure.substr(firstLine + 1);
                if (!report.empty() && report.back() == '\n')
                    report.pop_back();
                if (!stderrText.empty()) {
                    if (stderrText.back() == '\n')
                        stderrText.pop_back();
                    report += "\n  stderr: " + stderrText;
                }
                summary.failures.push_back(report);
            } else {
                ++summary.missing;
            }
            continue;
        }
        std::string prefix = run.id + "\t" + std::to_string(run.seed);
        for (const std::string& v : run.values)
            prefix += "\t" + v;
        prefix += "\t";
        for (int t = 0; t < 3; ++t) {
            std::string table;
            if (!readText(rd + "/" + tableNames[t], table)) {
                error = rd + "/" + tableNames[t] + ": " + std::strerror(errno);
                return false;
            }
            merged[t] += prefixed(prefix, rowsOf(table));
        }
        ++summary.finished;
    }
    for (int t = 0; t < 3; ++t)
        if (!replaceFileContents(dir + "/" + tableNames[t], merged[t], error))
            return false;
    return true;
}
