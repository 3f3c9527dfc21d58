// Keeping checkpoints: checkpoint-every, and what `step` does with them.

#include "cli/Runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

// The log copy is written at every checkpoint, and sooner when it grows past
// this.
constexpr std::size_t logCopyBuffer = std::size_t(1) << 20;

// What lies at path when it is not a regular file, for a message: "a
// directory", "a symbolic link to nothing"...; empty for a regular file or
// nothing at all.
std::string whatIsThere(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0)
        return "a symbolic link to nothing";
    if (S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return "a directory";
    if (S_ISFIFO(status.st_mode))
        return "a FIFO";
    if (S_ISSOCK(status.st_mode))
        return "a socket";
    return "a device";
}

// The process that holds a lock, as it wrote itself into the lock file.
std::string lockHolder(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!pid.empty() && pid.back() == '\n')
        pid.pop_back();
    return !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos ? " (process " + pid + ")" : "";
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What tells one step from another: its place among the steps kept in one
// path, and the state it begins in (the whole checkpoint, hashed). Steps that
// begin in the same state play the same games, however many each plays.
std::string stepIdentity(const CVornixDoc& doc, long long gamesBefore, std::size_t place)
{
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (unsigned char byte : writeCheckpoint(doc.checkpoint())) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return "step " + std::to_string(place) + " from game " + std::to_string(gamesBefore) + ", state " + digest;
}

// The copy of a step's game log lines beside the checkpoint, to append to
// (emptied first for a new step).
int openLogCopy(const std::string& path, bool empty, std::string& error)
{
    return openOutputFile(path, O_APPEND | (empty ? O_TRUNC : 0), error);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return a == b || (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
                      sa.st_ino == sb.st_ino);
}

}  // namespace

Runner::Runner(Simulation& simulation, bool showProgress) : sim(simulation), bar(showProgress)
{
    sim.log.setLineListener([this](const std::string& line) {
        if (logCopy >= 0) {
            logLines += line;
            logLines += '\n';
        }
    });
}

Runner::~Runner()
{
    sim.log.setLineListener(nullptr);
    closeLogCopy();
    unlockCheckpoints();
}

std::string Runner::removeToStartAgain() const
{
    return "; remove " + printablePath(kept.path) + " and " + printablePath(kept.path + ".step") +
           " to play the run from the beginning";
}

CommandResult Runner::lockCheckpoints(const std::string& path)
{
    // A lock file removed by the process that held it, between this one's
    // open and its lock, is locked by nobody else: try again with a new one.
    const std::string lockPath = path + ".lock";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string refusal;
        const int fd = openOutputFile(lockPath, O_RDWR, refusal);
        if (fd < 0)
            return refusal;
        struct stat held, there;
        if (::fstat(fd, &held) != 0) {
            const int why = errno;
            ::close(fd);
            return pathError(lockPath, why);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            const std::string holder = lockHolder(fd);
            ::close(fd);
            if (why == EWOULDBLOCK)
                return printablePath(path) + ": another process keeps its checkpoints here" + holder +
                       "; wait for it to end, or keep the checkpoints elsewhere";
            return pathError(lockPath, why);
        }
        if (::stat(lockPath.c_str(), &there) != 0 || there.st_dev != held.st_dev || there.st_ino != held.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0)
            writeAll(fd, pid);
        kept.lock = fd;
        return std::nullopt;
    }
    return printablePath(lockPath) + ": replaced again and again while it was being locked";
}

void Runner::unlockCheckpoints()
{
    if (kept.lock < 0)
        return;
    // Removed while still held: a process that opened it meanwhile sees that
    // it is gone once it holds it, and makes another.
    ::unlink((kept.path + ".lock").c_str());
    ::close(kept.lock);
    kept.lock = -1;
}

CommandResult Runner::keepCheckpoints(const std::string& path, int every)
{
    std::string refusal;
    if (!checkPathBytes(path, refusal))
        return refusal;
    if (kept.active && path == kept.path) {
        kept.every = every;
        return std::nullopt;
    }
    // The files kept beside the checkpoint are the runner's own.
    for (const char* beside : {"", ".step", ".log", ".lock"})
        if (sameFile(sim.log.path(), path + beside))
            return printablePath(path + beside) + ": the game log is written there; keep the checkpoints elsewhere";
    if (kept.active)
        stopCheckpoints();
    if (auto failure = lockCheckpoints(path))
        return failure;
    // Kept in the same path again, the steps go on counting.
    if (path != kept.path) {
        stepsBegun.clear();
        lookedForEarlier = false;
    }
    kept.path = path;
    kept.every = every;
    kept.active = true;
    return std::nullopt;
}

void Runner::stopCheckpoints()
{
    stopFollowing();
    unlockCheckpoints();
    kept.active = false;
}

CommandResult Runner::stopFollowing()
{
    if (!followingEarlier)
        return std::nullopt;
    followingEarlier = false;
    earlierSteps.clear();
    resumeFrom.clear();
    for (AppendedFile* output : {&tracing, &systemsTracing, &film})
        if (auto failure = output->settle())
            return failure;
    return std::nullopt;
}

// What the path holds, when this process first begins a step there: nothing
// (a run from the beginning), or the list of steps an earlier process of the
// script began and maybe the checkpoint one of them made.
CommandResult Runner::lookForEarlierSteps(long long gamesBefore)
{
    lookedForEarlier = true;
    if (auto refusal = readEarlierSteps()) {
        // Refused, the run changes nothing: what this process appended to
        // the traces and the film goes again.
        for (AppendedFile* output : {&tracing, &systemsTracing, &film})
            output->putBack();
        return refusal;
    }
    if (!followingEarlier)
        return std::nullopt;
    for (AppendedFile* output : {&tracing, &systemsTracing, &film})
        if (auto failure = output->follow(gamesBefore, removeToStartAgain()))
            return failure;
    return std::nullopt;
}

CommandResult Runner::readEarlierSteps()
{
    const std::string listPath = kept.path + ".step";
    struct stat status;
    const bool hasCheckpoint = ::lstat(kept.path.c_str(), &status) == 0;
    if (!hasCheckpoint && errno != ENOENT)
        return pathError(kept.path, errno);
    const std::string there = hasCheckpoint ? whatIsThere(kept.path) : std::string();
    if (::lstat(listPath.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return pathError(listPath, errno);
        // Nothing was kept here before: a file in the way is somebody's.
        if (hasCheckpoint)
            return printablePath(kept.path) + ": " + (there.empty() ? "a file" : there) +
                   " this script did not keep checkpoints in; remove it or keep the checkpoints elsewhere";
        return std::nullopt;
    }
    std::string listText, error;
    if (!readRegularFile(listPath, listText, error, 1 << 20))
        return error + removeToStartAgain();
    std::vector<std::string> earlier = linesOf(listText);
    resumeFrom.clear();
    if (hasCheckpoint) {
        if (!there.empty())
            return printablePath(kept.path) + ": " + there + ", not a checkpoint" + removeToStartAgain();
        if (!isCheckpointFile(kept.path))
            return printablePath(kept.path) + ": not a checkpoint" + removeToStartAgain();
        CheckpointContents saved;
        if (!readCheckpointFile(kept.path, saved, error)) {
            const std::string named = printablePath(kept.path) + ": ";
            return (error.rfind(named, 0) == 0 ? error : named + error) + removeToStartAgain();
        }
        if (std::find(earlier.begin(), earlier.end(), saved.madeBy) == earlier.end())
            return printablePath(kept.path) + ": the checkpoint of another run (made by " +
                   (saved.madeBy.empty() ? std::string("no step of a script") : printableText(saved.madeBy)) +
                   ", which " + printablePath(listPath) + " does not list)" + removeToStartAgain();
        resumeFrom = saved.madeBy;
        resumeGames = saved.game.gamesPlayed;
    }
    earlierSteps = std::move(earlier);
    followingEarlier = true;
    return std::nullopt;
}

CommandResult Runner::resumeStep(long long gamesBefore, int steps, int& done)
{
    done = 0;
    finishStep();
    if (!kept.active)
        return std::nullopt;
    const std::string identity = stepIdentity(*doc, gamesBefore, stepsBegun.size() + 1);
    if (!lookedForEarlier)
        if (auto failure = lookForEarlierSteps(gamesBefore))
            return failure;
    if (!followingEarlier)
        return beginStep(identity);

    const std::size_t place = stepsBegun.size();
    if (place >= earlierSteps.size() || earlierSteps[place] != identity)
        return printablePath(kept.path) + ": the checkpoint of another run (this step begins in another state)" +
               removeToStartAgain();
    if (identity == resumeFrom)
        return goOnFromCheckpoint(identity, gamesBefore, steps, done);
    if (resumeFrom.empty() && place + 1 == earlierSteps.size()) {
        // The step the earlier process was in when it stopped, without a
        // checkpoint: it plays again from its beginning.
        if (auto failure = stopFollowing())
            return failure;
        return beginStep(identity);
    }
    // A step the earlier process played to the end: it plays again, and
    // keeps nothing, so as not to replace the checkpoint of a later one.
    stepsBegun.push_back(identity);
    return std::nullopt;
}

CommandResult Runner::beginStep(const std::string& identity)
{
    // What the path holds belongs to an earlier step: it goes before the list
    // names this one, so that no process takes it for this step's, and
    // before that step's log copy, so that no checkpoint is without its own.
    if (::unlink(kept.path.c_str()) != 0 && errno != ENOENT)
        return pathError(kept.path, errno);
    // A step without the game log needs no copy of it.
    std::string error;
    if (doc->logGames) {
        const int fd = openLogCopy(kept.path + ".log", true, error);
        if (fd < 0)
            return error;
        logCopy = fd;
    } else if (::unlink((kept.path + ".log").c_str()) != 0 && errno != ENOENT) {
        return pathError(kept.path + ".log", errno);
    }
    std::vector<std::string> list = stepsBegun;
    list.push_back(identity);
    std::string text;
    for (const std::string& line : list)
        text += line + '\n';
    if (!replaceFileContents(kept.path + ".step", text, error))
        return error;
    stepsBegun = std::move(list);
    keepingStep = identity;
    return std::nullopt;
}

CommandResult Runner::goOnFromCheckpoint(const std::string& identity, long long gamesBefore, int steps, int& done)
{
    const long long played = resumeGames - gamesBefore;
    if (played < 0 || played > steps)
        return printablePath(kept.path) + ": the checkpoint of another run (at game " + std::to_string(resumeGames) +
               ", outside this step's games " + std::to_string(gamesBefore) + " to " +
               std::to_string(gamesBefore + steps) + ")" + removeToStartAgain();

    // Everything is checked before anything changes. The traces and the film
    // keep what was written up to the checkpoint: each step before it played
    // one game, so each counted `played` more games since the step began.
    AppendedFile* outputs[] = {&tracing, &systemsTracing, &film};
    off_t cutAt[3] = {-1, -1, -1};
    long long since[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        AppendedFile& output = *outputs[k];
        if (!output.isOpen())
            continue;
        long long lastUnit = -1;
        cutAt[k] = output.caughtUpAt(resumeGames, lastUnit);
        since[k] = (output.since + played) % output.every;
        // A unit is written every `every` games; a file without the one the
        // checkpoint's run wrote last is not this run's. (The categories may
        // have no row to write.)
        const bool due = output.since + played >= output.every;
        if (due && k != 1 && lastUnit != resumeGames - since[k])
            return printablePath(output.path()) + ": its last " + (k == 2 ? "snapshot" : "row") + " is at game " +
                   std::to_string(lastUnit) + ", not at game " + std::to_string(resumeGames - since[k]) +
                   " as the checkpoint " + printablePath(kept.path) + " needs" + removeToStartAgain();
    }
    // The game log's lines of the step up to the checkpoint, one a game.
    const std::string copyPath = kept.path + ".log";
    std::string lines;
    if (doc->logGames && played > 0) {
        std::string error;
        if (!readRegularFile(copyPath, lines, error))
            return error + removeToStartAgain();
        std::size_t end = 0;
        long long found = 0;
        while (found < played && end < lines.size()) {
            const std::size_t newline = lines.find('\n', end);
            if (newline == std::string::npos)
                break;
            end = newline + 1;
            ++found;
        }
        if (found < played)
            return printablePath(copyPath) + ": holds " + std::to_string(found) + " lines of the game log, not the " +
                   std::to_string(played) + " the checkpoint " + printablePath(kept.path) + " needs" +
                   removeToStartAgain();
        lines.resize(end);
    }

    followingEarlier = false;
    earlierSteps.clear();
    resumeFrom.clear();
    for (int k = 0; k < 3; ++k)
        if (cutAt[k] >= 0)
            if (auto failure = outputs[k]->catchUpTo(cutAt[k]))
                return failure;
    if (played > 0)
        if (auto failure = openDocument(kept.path, CVornixDoc::Generator::FromFile, CVornixDoc::GameLogAtOpen::GoOn))
            return failure;
    for (int k = 0; k < 3; ++k)
        outputs[k]->since = since[k];
    stepsBegun.push_back(identity);
    if (doc->logGames) {
        std::string error;
        const int fd = openLogCopy(copyPath, false, error);
        if (fd < 0)
            return error;
        if (::ftruncate(fd, static_cast<off_t>(lines.size())) != 0) {
            const int why = errno;
            ::close(fd);
            return pathError(copyPath, why);
        }
        for (std::size_t start = 0; start < lines.size();) {
            const std::size_t newline = lines.find('\n', start);
            sim.log.writeLine(lines.substr(start, newline - start));
            start = newline + 1;
        }
        logCopy = fd;
    }
    keepingStep = identity;
    done = static_cast<int>(played);
    return std::nullopt;
}

CommandResult Runner::flushLogCopy()
{
    if (logCopy < 0 || logLines.empty())
        return std::nullopt;
    const int failure = writeAll(logCopy, logLines);
    logLines.clear();
    if (failure)
        return pathError(kept.path + ".log", failure);
    return std::nullopt;
}

void Runner::closeLogCopy()
{
    if (logCopy >= 0)
        ::close(logCopy);
    logCopy = -1;
    logLines.clear();
}

CommandResult Runner::afterStep(long long gamesBefore, int done)
{
    if (keepingStep.empty())
        return std::nullopt;
    if (logLines.size() > logCopyBuffer)
        if (auto failure = flushLogCopy())
            return failure;
    // Only while every step has played its game: the steps done can then be
    // told from the checkpoint's games alone. A population below two agents
    // plays no more games, and what is left of its run is quickly played
    // again.
    if (done % kept.every != 0 || doc->gamesPlayed - gamesBefore != done)
        return std::nullopt;
    // The log's lines first: a checkpoint is never ahead of them.
    if (auto failure = flushLogCopy())
        return failure;
    CheckpointContents contents = doc->checkpoint();
    contents.madeBy = keepingStep;
    std::string error;
    if (!replaceFileContents(kept.path, writeCheckpoint(contents), error))
        return error;
    return std::nullopt;
}

void Runner::finishStep()
{
    keepingStep.clear();
    closeLogCopy();
}
