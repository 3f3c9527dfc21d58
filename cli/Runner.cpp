#include "cli/Runner.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/RunnerCommands.h"
#include "document/MeasureTable.h"
#include "io/FileReplacement.h"

void ProgressBar::update(long long done, long long total)
{
    if (!enabled || total < minimumBatch)
        return;
    if (done < total && (done & 0xFF) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && shown && now - lastDraw < std::chrono::milliseconds(100))
        return;
    lastDraw = now;
    shown = true;
    constexpr int width = 40;
    const int filled = static_cast<int>(done * width / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '-');
    std::fprintf(stderr, "\r[%s] %3lld%%  %lld/%lld games", bar.c_str(), done * 100 / total, done, total);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (shown) {
        std::fprintf(stderr, "\r%*s\r", 70, "");
        std::fflush(stderr);
        shown = false;
    }
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string restOfLine(const std::string& line)
{
    std::size_t i = line.find_first_not_of(" \t");
    i = line.find_first_of(" \t", i);
    if (i == std::string::npos)
        return {};
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos)
        return {};
    std::size_t end = line.find_last_not_of(" \t\r");
    return line.substr(i, end + 1 - i);
}

CommandResult Runner::execute(const std::string& line)
{
    const std::vector<std::string> words = splitWords(line);
    if (words.empty())
        return std::nullopt;
    const RunnerCommand* command = findRunnerCommand(words[0]);
    // The program starts with a new document, or with the file it is asked
    // to open.
    if (!doc && (!command || command->needsDocument))
        makeNewDocument();
    if (!command)
        return "unknown command '" + words[0] + "'";
    const std::string rest = restOfLine(line);
    const CommandCall call{*command, line, words, rest};
    const int arguments = static_cast<int>(call.arguments());
    if (arguments < command->fewestArguments ||
        (command->mostArguments != RunnerCommand::anyNumber && arguments > command->mostArguments))
        return call.usage();
    if (auto error = command->run(*this, call))
        return error;
    return checkStandardOutput();
}

void Runner::finish()
{
    if (!doc)
        makeNewDocument();
}

CommandResult Runner::checkStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return std::nullopt;
    return std::string("standard output: ") + std::strerror(errno ? errno : EIO);
}

void Runner::makeNewDocument()
{
    auto fresh = std::make_unique<CVornixDoc>(sim);
    fresh->OnNewDocument();
    adopt(std::move(fresh));
}

CommandResult Runner::openDocument(const std::string& path)
{
    auto fresh = std::make_unique<CVornixDoc>(sim);
    std::string error;
    if (!fresh->OnOpenDocument(path, error))
        return error;
    adopt(std::move(fresh));
    return std::nullopt;
}

void Runner::adopt(std::unique_ptr<CVornixDoc> fresh)
{
    doc = std::move(fresh);
    doc->batchProgress = [this](int done, int total) {
        bar.update(done, total);
        afterGame();
    };
    seenGames = doc->gamesPlayed;
}

// A trace is appended to, so it is opened in place rather than replaced; like
// every file the runner writes it must be a regular file, and a FIFO must not
// hold the run waiting for a reader.
static std::FILE* openTraceFile(const std::string& path, std::string& refusal)
{
    if (!checkPathBytes(path, refusal))
        return nullptr;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        refusal = printablePath(path) + ": not a regular file";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        refusal = pathError(path, errno);
        return nullptr;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        refusal = printablePath(path) + ": not a regular file";
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file) {
        refusal = pathError(path, errno);
        ::close(fd);
    }
    return file;
}

// The first line of a file, up to limit bytes; empty when it cannot be read.
static std::string firstLine(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text(limit, '\0');
    const ssize_t got = ::pread(fd, text.data(), limit, 0);
    ::close(fd);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text.substr(0, text.find('\n'));
}

static bool sameFile(std::FILE* a, std::FILE* b)
{
    struct stat sa, sb;
    return a && b && ::fstat(::fileno(a), &sa) == 0 && ::fstat(::fileno(b), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

CommandResult Runner::startTrace(TraceKind kind, const std::string& path, int every)
{
    Trace& trace = traceOf(kind);
    const Trace& other = traceOf(kind == TraceKind::Measurement ? TraceKind::Systems : TraceKind::Measurement);
    trace.stop();
    std::string refusal;
    std::FILE* file = openTraceFile(path, refusal);
    if (!file)
        return refusal;
    // Rows are appended to a table of their own kind only: two tables in one
    // file would be read as one with rows of two widths.
    const std::string header = kind == TraceKind::Measurement ? measurementHeader() : "games\t" + categoryHeader();
    const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
    std::string why;
    if (sameFile(file, other.file))
        why = "the other trace writes it";
    else if (!empty && firstLine(path, header.size() + 1) != header)
        why = "holds another table";
    if (!why.empty()) {
        std::fclose(file);
        return printablePath(path) + ": " + why;
    }
    trace.file = file;
    trace.path = path;
    trace.every = every;
    trace.sinceRow = 0;
    seenGames = doc->gamesPlayed;
    // A new or empty file starts with the header.
    if (empty)
        trace.write(header + '\n');
    return traceError();
}

void Runner::afterGame()
{
    if (!doc || doc->gamesPlayed == seenGames)
        return;
    seenGames = doc->gamesPlayed;
    if (follower)
        if (std::optional<std::string> failure = follower(*doc)) {
            follower = nullptr;
            followerError = std::move(*failure);
        }
    const bool measurementDue = tracing.file && ++tracing.sinceRow >= tracing.every;
    const bool systemsDue = systemsTracing.file && ++systemsTracing.sinceRow >= systemsTracing.every;
    if (!measurementDue && !systemsDue)
        return;
    const VowelSystemMeasurement m = doc->measure();
    if (measurementDue) {
        tracing.sinceRow = 0;
        tracing.write(measurementRow(m) + '\n');
    }
    if (systemsDue) {
        systemsTracing.sinceRow = 0;
        systemsTracing.write(categoryRows(m, std::to_string(doc->gamesPlayed) + '\t'));
    }
}

CommandResult Runner::traceError()
{
    for (Trace* trace : {&tracing, &systemsTracing})
        if (!trace->error.empty())
            return std::exchange(trace->error, {});
    if (!followerError.empty())
        return std::exchange(followerError, {});
    return std::nullopt;
}

void Runner::Trace::write(const std::string& rows)
{
    errno = 0;
    if (std::fputs(rows.c_str(), file) < 0 || std::fflush(file) != 0) {
        error = path + ": " + (errno ? std::strerror(errno) : "cannot be written");
        stop();
    }
}

void Runner::Trace::stop()
{
    if (file && std::fclose(file) != 0 && error.empty())
        error = path + ": " + std::strerror(errno);
    file = nullptr;
}
