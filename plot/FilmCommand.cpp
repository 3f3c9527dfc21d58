/*
 * Draws vowel snapshots as a film, either from a snapshot file named on the command line or by
 * first playing a sweep's run again to make one. The replay filters the run's script into a
 * temporary folder and runs nolva-sim on it. Both ways end in drawFilm, which reads the frames,
 * then starts the encoder, adds the frames in file order and finishes it. Wrong usage gives status
 * 2, other failures give 1, and success prints the film's path and gives 0.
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
#include "views/FilmRenderer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "nolva-plot";
constexpr const char* filmUsage =
    "usage: nolva-plot film SNAPSHOTS OUT.mp4|OUT.gif [--fps N] [--size WIDTHxHEIGHT] [--whole]";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n%s\n", programName, message.c_str(), filmUsage);
    return 2;
}

// Returns the status instead of calling std::exit, which would skip the destructors of the
// caller's locals, the temporary folder among them.
int failed(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    return 1;
}

// Splits at the first 'x', so "640x480" gives 640 and 480. size is left as it was unless both
// sides pass.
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

// The snapshots are read, and an empty list refused, before the encoder starts, so a bad input
// file never gets as far as the output. A warning alone does not stop the film.
int drawFilm(const std::string& snapshots, const std::string& out, const FilmOptions& options)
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
    FilmEncoder encoder;
    QString message;
    if (!encoder.start(QFile::decodeName(QByteArray::fromStdString(out)), options, message))
        return failed(message.toStdString());
    for (const FilmSnapshot& s : frames)
        if (!encoder.addFrame(drawFilmFrame(s, options), message))
            return failed(message.toStdString());
    if (!encoder.finish(message))
        return failed(message.toStdString());
    std::printf("%s\n", out.c_str());
    // stdout may be buffered, so a failed write of the path can show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// argv starts at the word after "film", hence the loop from 0. When an option is repeated, the
// last one counts.
int filmCommand(int argc, char** argv)
{
    std::vector<std::string> positional;
    FilmOptions options;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // Advances i past the value it takes, so the loop does not see that word again; null when
        // the option is the last word.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (word == "--fps") {
            const char* text = value();
            double fps = 0.0;
            std::string message;
            // The range tests are written negated so that NaN, which fails every comparison, is
            // refused too.
            if (!text || !readNumberField(text, fps, message) || !(fps >= filmMinFramesPerSecond) ||
                !(fps <= filmMaxFramesPerSecond))
                return usageError("--fps takes a number of frames a second from 1 to 60");
            options.framesPerSecond = fps;
        } else if (word == "--size") {
            const char* text = value();
            if (!text || !readSize(text, options.size))
                return usageError("--size takes WIDTHxHEIGHT, each an even number from 64 to 3840");
        } else if (word == "--whole") {
            options.layout = FilmLayout::Whole;
        } else if (word.size() > 1 && word[0] == '-' && word != "-") {
            // A lone "-" does not get here; it counts as a positional word.
            return usageError("unknown option " + word);
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2)
        return usageError("film needs the snapshot file and the film to write");
    const QString problem = checkFilmOptions(options);
    if (!problem.isEmpty())
        return usageError(problem.toStdString());
    return drawFilm(positional[0], positional[1], options);
}

int sweepFilmCommand(const char* programPath, const char* sweepDirArg, const char* runId)
{
    SweepDirectory sweep(fs::absolute(sweepDirArg).lexically_normal().string());
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        return failed(error);
    // Points into list.runs, so list must stay unchanged while run is in use.
    const RunEntry* run = nullptr;
    for (const RunEntry& r : list.runs)
        if (r.id == runId)
            run = &r;
    if (!run)
        return failed(sweep.path() + ": no run '" + std::string(runId) + "'");
    const std::string scriptPath = sweep.runDir(run->id) + "/script.txt";
    std::ifstream in(scriptPath);
    if (!in)
        return failed(scriptPath + ": the run has not started, so it has no script to play again");
    // The run again, as its script plays it, with a snapshot where its trace
    // took a row and nothing written into the run's own folder.
    QTemporaryDir work;
    // The folder is removed when work goes out of scope, which is after drawFilm in the last
    // return has read the snapshots from it.
    if (!work.isValid())
        return failed("no temporary folder: " + work.errorString().toStdString());
    const std::string snapshots = QFile::encodeName(work.filePath(QStringLiteral("film.snap"))).toStdString();
    std::string script;
    std::string line;
    bool stepped = false;
    while (std::getline(in, line)) {
        if (line.rfind("trace ", 0) == 0 && line != "trace off") {
            // The last word is kept with its leading space: "trace out.tsv 500" becomes "film",
            // the snapshot path and " 500". "trace off" matches no branch and is dropped.
            const auto last = line.find_last_of(' ');
            script += "film " + snapshots + line.substr(last) + "\n";
        } else if (line.rfind("step ", 0) == 0 || line.rfind("multiple", 0) == 0) {
            // The first line that plays games is the last one copied; whatever the script does
            // afterwards is not repeated.
            script += line + "\n";
            stepped = true;
            break;
        } else if (line.rfind("set ", 0) == 0 || line.rfind("open ", 0) == 0 || line.rfind('#', 0) == 0) {
            script += line + "\n";
        }
    }
    // The newline ties the match to the start of a line, so "film " inside a comment does not
    // count. The film line must therefore follow another copied line.
    if (!stepped || script.find("\nfilm ") == std::string::npos)
        return failed(scriptPath + ": not a script this program can play again for a film");
    const QString scriptCopy = work.filePath(QStringLiteral("film-script.txt"));
    {
        // The inner block destroys the stream, and so flushes and closes the file, before the
        // simulator opens it.
        std::ofstream copy(QFile::encodeName(scriptCopy).toStdString());
        copy << script;
        if (!copy)
            return failed("cannot write the film's script into " + work.path().toStdString());
    }
    const QString simulator = QFileInfo(QString::fromLocal8Bit(programPath)).absoluteDir().filePath(QStringLiteral("nolva-sim"));
    QProcess sim;
    // The simulator's errors go straight to this program's stderr; its stdout stays in the pipe,
    // apart from the film's path printed here.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simulator, {QStringLiteral("--quiet"), QStringLiteral("--seed"), QString::number(run->seed),
                          QStringLiteral("--log"), work.filePath(QStringLiteral("game.log")), scriptCopy});
    if (!sim.waitForStarted(10000))
        return failed(simulator.toStdString() + ": " + sim.errorString().toStdString());
    sim.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (sim.exitStatus() != QProcess::NormalExit || sim.exitCode() != 0)
        return failed("playing run " + run->id + " again for its film failed");
    const std::string dir = sweep.path() + "/plots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return failed(dir + ": " + ec.message());
    return drawFilm(snapshots, dir + "/film_" + run->id + ".mp4", FilmOptions{});
}
