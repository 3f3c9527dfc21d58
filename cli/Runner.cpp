#include "cli/Runner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/RunnerCommands.h"
#include "document/MeasureTable.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"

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

CommandResult Runner::openDocument(const std::string& path, CVornixDoc::Generator generator)
{
    auto fresh = std::make_unique<CVornixDoc>(sim);
    std::string error;
    if (!fresh->OnOpenDocument(path, error, generator))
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

CommandResult Runner::keepCheckpoints(const std::string& path, int every)
{
    std::string refusal;
    if (!checkPathBytes(path, refusal))
        return refusal;
    if (path != kept.path)
        stepsBegun.clear();
    kept.path = path;
    kept.every = every;
    return std::nullopt;
}

CommandResult Runner::afterStep(long long gamesBefore, int done)
{
    // Only while every step has played its game: the steps done can then be
    // told from the checkpoint's games alone. A population below two agents
    // plays no more games, and what is left of its run is quickly played
    // again.
    if (kept.path.empty() || done % kept.every != 0 || doc->gamesPlayed - gamesBefore != done)
        return std::nullopt;
    std::string error;
    if (!replaceFileContents(kept.path, writeCheckpoint(doc->checkpoint()), error))
        return error;
    return std::nullopt;
}

// What tells one step from another: the state it begins in (the whole
// checkpoint, hashed). Steps that begin in the same state play the same
// games, however many each plays, so a checkpoint of one is good for another
// as far as the other goes.
static std::string stepIdentity(const CVornixDoc& doc, long long gamesBefore)
{
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (unsigned char byte : writeCheckpoint(doc.checkpoint())) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return "step from game " + std::to_string(gamesBefore) + ", state " + digest;
}

CommandResult Runner::resumeStep(long long gamesBefore, int steps, int& done)
{
    done = 0;
    if (kept.path.empty())
        return std::nullopt;
    const std::string listPath = kept.path + ".step";
    const std::string identity = stepIdentity(*doc, gamesBefore);
    const auto begin = [&](std::vector<std::string> list) -> CommandResult {
        // What the path holds belongs to an earlier step: it goes before the
        // list names this one, so that no process takes it for this step's.
        if (::unlink(kept.path.c_str()) != 0 && errno != ENOENT)
            return pathError(kept.path, errno);
        list.push_back(identity);
        std::string text, error;
        for (const std::string& line : list)
            text += line + '\n';
        if (!replaceFileContents(listPath, text, error))
            return error;
        stepsBegun = std::move(list);
        return std::nullopt;
    };
    // A later step of this process.
    if (!stepsBegun.empty())
        return begin(stepsBegun);

    struct stat status;
    const bool hasCheckpoint = ::lstat(kept.path.c_str(), &status) == 0;
    if (!hasCheckpoint && errno != ENOENT)
        return pathError(kept.path, errno);
    std::string listText, error;
    if (::lstat(listPath.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return pathError(listPath, errno);
        // Nothing was kept here before: a file in the way is somebody's.
        if (hasCheckpoint)
            return printablePath(kept.path) + ": a file this script did not keep checkpoints in; remove it or "
                                              "keep the checkpoints elsewhere";
        return begin({});
    }
    const std::string again = "; remove it and " + printablePath(listPath) + " to play the run from the beginning";
    if (!readRegularFile(listPath, listText, error, 1 << 20))
        return error + again;
    std::vector<std::string> earlier;
    for (std::size_t start = 0; start < listText.size();) {
        std::size_t end = listText.find('\n', start);
        if (end == std::string::npos)
            end = listText.size();
        earlier.push_back(listText.substr(start, end - start));
        start = end + 1;
    }
    const auto found = std::find(earlier.begin(), earlier.end(), identity);
    if (found == earlier.end())
        return printablePath(kept.path) + ": the checkpoint of another run (this step begins in another state)" + again;

    // An earlier process of this script began this step: what it wrote to
    // the traces after the step began, or after its checkpoint, goes.
    const bool resumable = hasCheckpoint && found + 1 == earlier.end();
    if (!resumable) {
        for (Trace* trace : {&tracing, &systemsTracing}) {
            long long lastRow = -1;
            if (trace->file)
                if (auto failure = cutTrace(*trace, gamesBefore, lastRow))
                    return failure;
        }
        return begin(std::vector<std::string>(earlier.begin(), found));
    }
    if (!isCheckpointFile(kept.path))
        return printablePath(kept.path) + ": not a checkpoint" + again;
    CheckpointContents saved;
    if (!readCheckpointFile(kept.path, saved, error))
        return error + again;
    const long long played = saved.game.gamesPlayed - gamesBefore;
    if (played < 0 || played > steps)
        return printablePath(kept.path) + ": the checkpoint of another run (at game " +
               std::to_string(saved.game.gamesPlayed) + ", outside this step's games " + std::to_string(gamesBefore) +
               " to " + std::to_string(gamesBefore + steps) + ")" + again;

    // The traces first: a trace that cannot be cut back leaves the document
    // as it is.
    const long long games = saved.game.gamesPlayed;
    long long sinceRow[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        Trace& trace = k == 0 ? tracing : systemsTracing;
        if (!trace.file)
            continue;
        long long lastRow = -1;
        if (auto failure = cutTrace(trace, games, lastRow))
            return failure;
        // Each step before the checkpoint played one game, so a trace
        // counted `played` more games since the step began.
        sinceRow[k] = (trace.sinceRow + played) % trace.every;
        // A measurement row is written for every `every` games; a table
        // without the rows the checkpoint's run had written is not this run's.
        const bool rowDue = trace.sinceRow + played >= trace.every;
        if (k == 0 && rowDue && lastRow != games - sinceRow[k])
            return printablePath(trace.path) + ": its last row is at game " + std::to_string(lastRow) +
                   ", not at game " + std::to_string(games - sinceRow[k]) + " as the checkpoint " +
                   printablePath(kept.path) + " needs; remove both to play the run from the beginning";
    }
    if (played > 0)
        if (auto failure = openDocument(kept.path))
            return failure;
    tracing.sinceRow = sinceRow[0];
    systemsTracing.sinceRow = sinceRow[1];
    stepsBegun = earlier;
    done = static_cast<int>(played);
    return std::nullopt;
}

CommandResult Runner::cutTrace(Trace& trace, long long games, long long& lastRow)
{
    lastRow = -1;
    std::string text, error;
    if (std::fflush(trace.file) != 0 || !readRegularFile(trace.path, text, error))
        return error.empty() ? pathError(trace.path, errno) : error;
    // After the header, each row begins with its games; rows are in the
    // order of their games.
    std::size_t keep = text.find('\n');
    keep = keep == std::string::npos ? 0 : keep + 1;
    while (keep < text.size()) {
        const std::size_t end = text.find('\n', keep);
        if (end == std::string::npos)
            break;
        long long rowGames = 0;
        const std::size_t tab = text.find('\t', keep);
        const char* first = text.data() + keep;
        const char* last = text.data() + std::min(tab, end);
        const auto parsed = std::from_chars(first, last, rowGames);
        if (parsed.ec != std::errc() || parsed.ptr != last || rowGames > games)
            break;
        lastRow = rowGames;
        keep = end + 1;
    }
    if (keep < text.size() && ::ftruncate(::fileno(trace.file), static_cast<off_t>(keep)) != 0)
        return pathError(trace.path, errno);
    return std::nullopt;
}
