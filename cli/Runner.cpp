/*
 * Carries out command lines one at a time on a single document and appends to the traces and the
 * film as its games are played. execute makes sure there is a document, checks the command's
 * argument count, runs it and flushes standard output. A document enters through adopt, which
 * hooks the progress bar and afterGame into its batches; afterGame then writes whatever is due.
 * Write errors stay with the outputs until traceError collects them.
 */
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
#include "document/FilmSnapshots.h"
#include "document/MeasureTable.h"
#include "io/FileReplacement.h"

void ProgressBar::update(long long done, long long total)
{
    if (!enabled || total < minimumBatch)
        return;
    // The clock is read only at every 256th game, which keeps the cost per game small, and redraws
    // are at least 100 ms apart. The last game passes both tests, so a finished batch shows 100%.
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

// Blanks inside the rest are kept, unlike in splitWords: 'open  my file.txt ' gives 'my file.txt'.
// A line of one word gives an empty string.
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
    if (!doc && (!command || command->needsDocument)) {
        // Taken before the new document draws from the generator, but stored only after
        // makeNewDocument, because adopt clears startUp.made. An unknown command gets its document
        // too, before its error is returned.
        const StartUp before{true, sim.random.state(), sim.random.drawCount(), 0};
        makeNewDocument();
        startUp = before;
        startUp.drawsAfter = sim.random.drawCount();
    }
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

bool Runner::undoStartUpDraws()
{
    // An equal draw count shows that nothing has drawn since: if start-up ended at draw 40 and a
    // game has moved the count to 43, the generator is left alone.
    if (!startUp.made || sim.random.drawCount() != startUp.drawsAfter)
        return false;
    sim.random.restore(startUp.state, startUp.drawsBefore);
    return true;
}

void Runner::finish()
{
    if (!doc)
        makeNewDocument();
}

CommandResult Runner::checkStandardOutput()
{
    // An earlier write may have failed and left only the stream's error flag. Clearing errno keeps
    // an unrelated old value out of the message; EIO stands in when the flush sets none.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return std::nullopt;
    return std::string("standard output: ") + std::strerror(errno ? errno : EIO);
}

void Runner::makeNewDocument(int founders)
{
    auto fresh = std::make_unique<CVornixDoc>(sim);
    fresh->OnNewDocument(founders);
    adopt(std::move(fresh));
}

CommandResult Runner::openDocument(const std::string& path, CVornixDoc::Generator generator,
                                   CVornixDoc::GameLogAtOpen log)
{
    auto fresh = std::make_unique<CVornixDoc>(sim);
    std::string error;
    if (!fresh->OnOpenDocument(path, error, generator, log))
        return error;
    adopt(std::move(fresh));
    return std::nullopt;
}

void Runner::adopt(std::unique_ptr<CVornixDoc> fresh)
{
    startUp.made = false;
    doc = std::move(fresh);
    doc->batchProgress = [this](int done, int total) {
        bar.update(done, total);
        afterGame();
    };
    // The games a loaded document already holds count as seen, so opening one does not trigger a
    // trace row by itself.
    seenGames = doc->gamesPlayed;
}

// The first line of a file, up to limit bytes; empty when it cannot be read.
static std::string firstLine(int fd, std::size_t limit)
{
    // pread leaves the file offset alone. startTrace passes the header's length plus one, so a
    // longer first line that merely begins with the header still differs from it.
    std::string text(limit, '\0');
    const ssize_t got = ::pread(fd, text.data(), limit, 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text.substr(0, text.find('\n'));
}

CommandResult Runner::startTrace(TraceKind kind, const std::string& path, int every)
{
    AppendedFile& trace = traceOf(kind);
    const AppendedFile& other = traceOf(kind == TraceKind::Measurement ? TraceKind::Systems : TraceKind::Measurement);
    trace.stop();
    trace.takeError();
    if (auto refusal = trace.open(path, AppendedFile::Units::Rows))
        return refusal;
    // Rows are appended to a table of their own kind only: two tables in one
    // file would be read as one with rows of two widths.
    const std::string header = kind == TraceKind::Measurement ? measurementHeader() : "games\t" + categoryHeader();
    // Kept from before anything is written, since it decides both whether the first line is
    // checked and whether the header is written.
    const bool empty = trace.size() == 0;
    std::string why;
    if (sameFile(trace, other))
        why = "the other trace writes it";
    else if (sameFile(trace, film))
        why = "the film writes it";
    else if (!empty && firstLine(trace.descriptor(), header.size() + 1) != header)
        why = "holds another table";
    if (!why.empty()) {
        trace.stop();
        return printablePath(path) + ": " + why;
    }
    if (auto refusal = trace.lock())
        return refusal;
    trace.every = every;
    seenGames = doc->gamesPlayed;
    if (followingEarlier)
        if (auto failure = trace.follow(doc->gamesPlayed, removeToStartAgain()))
            return failure;
    // A new or empty file starts with the header.
    if (empty)
        trace.write(header + '\n');
    return traceError();
}

void Runner::afterGame()
{
    // A second call for the same game ends here, so the counters below advance once for each new
    // value of gamesPlayed that is seen.
    if (!doc || doc->gamesPlayed == seenGames)
        return;
    seenGames = doc->gamesPlayed;
    if (film.isOpen() && ++film.since >= film.every) {
        film.since = 0;
        film.write(encodeFilmSnapshot(takeFilmSnapshot(*doc)));
    }
    // Each counter advances in a statement of its own, so one output being due does not hold back
    // another. With every at 10, a row comes at the tenth game counted.
    const bool measurementDue = tracing.isOpen() && ++tracing.since >= tracing.every;
    const bool systemsDue = systemsTracing.isOpen() && ++systemsTracing.since >= systemsTracing.every;
    const bool settlingDue = settled.due();
    if (!measurementDue && !systemsDue && !settlingDue)
        return;
    // One measurement serves all that are due, and games with nothing due skip its cost.
    const VowelSystemMeasurement m = doc->measure();
    if (settlingDue)
        settled.observe(m);
    if (measurementDue) {
        tracing.since = 0;
        tracing.write(measurementRow(m) + '\n');
        doc->measurementWritten();
    }
    if (systemsDue) {
        systemsTracing.since = 0;
        systemsTracing.write(categoryRows(m, std::to_string(doc->gamesPlayed) + '\t'));
    }
}

CommandResult Runner::traceError()
{
    // Returns at the first error found; an error of a later output is not taken yet and stays for
    // the next call.
    for (AppendedFile* output : {&tracing, &systemsTracing, &film})
        if (std::string error = output->takeError(); !error.empty())
            return error;
    return std::nullopt;
}
