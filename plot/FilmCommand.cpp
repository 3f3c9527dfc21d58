/*
 * Runs the two ways to make a film, both ending in drawFilm: from a given snapshot file, or from a
 * sweep's run that is first played again to produce one. Each command parses its words with
 * readFilmOptions, then works through its steps and returns at the first that fails, with the exit
 * status as the result. One StopSignals object per command covers all the work and is told which
 * child process is running, first the player and then the encoder. Because a stopped child looks
 * like a failed one, a caught signal is looked for before an error is reported from it.
 */
#include "plot/FilmCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/SweepDirectory.h"
#include "document/FieldParser.h"
#include "document/FilmSnapshots.h"
#include "io/TextFile.h"
#include "plot/StopSignals.h"
#include "views/FilmRenderer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "nolva-plot";
constexpr const char* filmUsage =
    "usage: nolva-plot film SNAPSHOTS OUT.mp4|OUT.gif [--fps N] [--size WIDTHxHEIGHT] [--whole]";
constexpr const char* sweepFilmUsage = "usage: nolva-plot DIR RUN-ID --film [--fps N] [--size WIDTHxHEIGHT] [--whole]";

// Status 2 marks a wrong command line, while failed() gives 1 for work that could not be done.
int usageError(const std::string& message, const char* usage = filmUsage)
{
    std::fprintf(stderr, "%s: %s\n%s\n", programName, message.c_str(), usage);
    return 2;
}

int failed(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    return 1;
}

// Splits at the first 'x': "640x480" gives "640" and "480", each held to the film's side limits.
// The size is left untouched unless both halves pass.
bool readSize(const std::string& text, QSize& size)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    int w = 0;
    int h = 0;
    std::string message;
    if (!readIntegerField(text.substr(0, x), filmMinSide, filmMaxSide, w, message) ||
        !readIntegerField(text.substr(x + 1), filmMinSide, filmMaxSide, h, message))
        return false;
    size = QSize(w, h);
    return true;
}

// What a stopped film says as the program goes: 128 and the signal.
int stopped(const std::string& what)
{
    std::fprintf(stderr, "%s: %s; %s\n", programName, StopSignals::stoppedBy(), what.c_str());
    // An interrupt, signal 2, gives 130.
    return 128 + StopSignals::caught();
}

// The options are a copy, so the space fitted below stays out of the caller's.
int drawFilm(const std::string& snapshots, const std::string& out, FilmOptions options, StopSignals& stops)
{
    std::vector<FilmSnapshot> frames;
    std::string error;
    std::string warning;
    if (!readFilmFile(snapshots, frames, error, warning))
        return failed(error);
    if (!warning.empty())
        std::fprintf(stderr, "%s: warning: %s\n", programName, warning.c_str());
    if (frames.empty())
        return failed(snapshots + ": no snapshots to draw");
    // Fitted once over all snapshots, so that every frame is drawn in the same space; the check
    // above guarantees at least one.
    options.space = fittedFilmSpace(frames);
    FilmEncoder encoder;
    QString message;
    // A stop kills ffmpeg, which fails whatever waits on it; the encoder
    // then removes the film's temporary file as it ends.
    const auto failedOrStopped = [&](const QString& why) {
        encoder.cancel();
        return StopSignals::caught() ? stopped(out + " was not written") : failed(why.toStdString());
    };
    // A stop during the reading has no child process to fail, so it has to be asked for here,
    // before ffmpeg starts.
    if (StopSignals::caught())
        return stopped(out + " was not written");
    if (!encoder.start(QFile::decodeName(QByteArray::fromStdString(out)), options, message))
        return failedOrStopped(message);
    const pid_t ffmpeg = static_cast<pid_t>(encoder.processId());
    stops.watch(ffmpeg);
    // The stop is tested first, which spares drawing another frame; the message may then be empty,
    // but failedOrStopped reports the stop instead.
    for (const FilmSnapshot& s : frames)
        if (StopSignals::caught() || !encoder.addFrame(drawFilmFrame(s, options), message))
            return failedOrStopped(message);
    const bool finished = encoder.finish(message);
    // Forgotten before the result is looked at, so that neither outcome leaves a finished
    // process's id under watch.
    stops.forget(ffmpeg);
    if (!finished)
        return failedOrStopped(message);
    std::printf("%s\n", out.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The film's options among words; the other words, positional. Gives 0, or
// the exit status of a usage error already reported.
int readFilmOptions(int argc, char** argv, FilmOptions& options, std::vector<std::string>& positional,
                    bool sweepFilm)
{
    const char* usage = sweepFilm ? sweepFilmUsage : filmUsage;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // Takes the next word whatever it is and moves the loop past it: in "--fps --whole" the
        // second word is the value, and is refused. Null when no word is left.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (word == "--fps") {
            const char* text = value();
            double fps = 0.0;
            std::string message;
            // The negated comparisons also refuse a NaN, for which every comparison is false.
            if (!text || !readNumberField(text, fps, message) || !(fps >= filmMinFramesPerSecond) ||
                !(fps <= filmMaxFramesPerSecond))
                return usageError("--fps takes a number of frames a second from 1 to 60", usage);
            options.framesPerSecond = fps;
        } else if (word == "--size") {
            const char* text = value();
            if (!text || !readSize(text, options.size))
                return usageError("--size takes WIDTHxHEIGHT, each an even number from 64 to 3840", usage);
        } else if (word == "--whole") {
            options.layout = FilmLayout::Whole;
        } else if (sweepFilm && word == "--film") {
            // The word only selects this command and may stand anywhere; in the plain film form it
            // is an unknown option.
            continue;
        } else if (word.size() > 1 && word[0] == '-' && word != "-") {
            return usageError("unknown option " + word, usage);
        } else {
            positional.push_back(word);
        }
    }
    // Checked after the loop, on the final values, since a repeated option replaces the earlier
    // one.
    const QString problem = checkFilmOptions(options);
    if (!problem.isEmpty())
        return usageError(problem.toStdString(), usage);
    return 0;
}

}  // namespace

int filmCommand(int argc, char** argv)
{
    StopSignals stops;
    std::vector<std::string> positional;
    FilmOptions options;
    if (const int status = readFilmOptions(argc, argv, options, positional, false))
        return status;
    if (positional.size() != 2)
        return usageError("film needs the snapshot file and the film to write");
    return drawFilm(positional[0], positional[1], options, stops);
}

int sweepFilmCommand(int argc, char** argv)
{
    StopSignals stops;
    std::vector<std::string> positional;
    FilmOptions options;
    if (const int status = readFilmOptions(argc, argv, options, positional, true))
        return status;
    if (positional.size() != 2)
        return usageError("a film needs the results directory and the run", sweepFilmUsage);
    // Made absolute and tidied by text alone: from /data, "old/../sweep" becomes "/data/sweep".
    SweepDirectory sweep(fs::absolute(positional[0]).lexically_normal().string());
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        return failed(error);
    const std::string& runId = positional[1];
    // Points into list.runs, so the list must stay unchanged while the run is in use.
    const RunEntry* run = nullptr;
    for (const RunEntry& r : list.runs)
        if (r.id == runId)
            run = &r;
    if (!run)
        return failed(sweep.path() + ": no run '" + printableText(runId) + "'");
    // Removed with its contents when this function returns, so it outlasts both the player and the
    // drawing.
    QTemporaryDir work;
    if (!work.isValid())
        return failed("no temporary folder: " + work.errorString().toStdString());
    SweepDirectory::FilmReplay replay;
    if (!sweep.filmReplay(*run, QFile::encodeName(work.path()).toStdString(), replay, error))
        return failed(error);
    {
        // The enclosing block closes the stream, so the script is flushed to disk before the
        // player starts.
        std::ofstream copy(replay.scriptPath);
        copy << replay.script;
        if (!copy)
            return failed("cannot write the film's script into " + work.path().toStdString());
    }
    // The command's first word is the program and the rest its arguments, passed as a list without
    // a shell, so blanks in paths need no quoting.
    QStringList arguments;
    for (std::size_t k = 1; k < replay.command.size(); ++k)
        arguments << QFile::decodeName(QByteArray::fromStdString(replay.command[k]));
    const QString simulator = QFile::decodeName(QByteArray::fromStdString(replay.command[0]));
    QProcess sim;
    // The player's errors reach the terminal directly, while its standard output is kept back from
    // this program's own.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simulator, arguments);
    if (!sim.waitForStarted(10000))
        return failed(simulator.toStdString() + ": " + sim.errorString().toStdString());
    // Read only once the start is confirmed, as there is no process id before; the wait below has
    // no time limit because a replay may be long.
    const pid_t player = static_cast<pid_t>(sim.processId());
    stops.watch(player);
    sim.waitForFinished(-1);
    stops.forget(player);
    if (StopSignals::caught())
        return stopped("run " + run->id + " was not played again to its end, and no film was written");
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (sim.exitStatus() != QProcess::NormalExit || sim.exitCode() != 0)
        return failed("playing run " + run->id + " again for its film failed");
    const std::string dir = sweep.path() + "/plots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return failed(dir + ": " + ec.message());
    return drawFilm(replay.snapshots, dir + "/film_" + run->id + ".mp4", options, stops);
}
