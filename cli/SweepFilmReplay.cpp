#include "cli/SweepDirectory.h"

#include "cli/ContentDigest.h"
#include "document/Checkpoint.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

// A run's script is a few dozen lines; anything far larger is not one.
constexpr std::size_t largestScriptBytes = 1 << 20;

std::string firstWord(const std::string& line)
{
    return line.substr(0, line.find(' '));
}

}  // namespace

bool SweepDirectory::filmReplay(const RunEntry& run, const std::string& workDir, FilmReplay& replay,
                                std::string& error) const
{
    const std::string scriptPath = runDir(run.id) + "/script.txt";
    std::string text;
    if (!entryExists(scriptPath)) {
        error = printablePath(scriptPath) + ": the run has not started, so it has no script to play again";
        return false;
    }
    if (!readRegularFile(scriptPath, text, error, largestScriptBytes))
        return false;
    replay = FilmReplay();
    replay.snapshots = workDir + "/film.snap";
    // The run's own script, every command that makes or changes the
    // population kept as it is, up to the end of its games; the trace
    // becomes the film, with a snapshot at every row the trace took. The
    // other outputs change no result and are left out, so nothing is
    // written into the run's folder.
    bool filmed = false, stepped = false;
    std::size_t number = 0, start = 0;
    while (start < text.size() && !stepped) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        const std::string command = firstWord(line);
        // A run followed until it settled ends where it settled.
        if (line.empty() || line[0] == '#' || command == "set" || command == "new" || command == "settle") {
            replay.script += line + "\n";
        } else if (command == "open" || command == "start-from") {
            // The copy a run started from, checked against the digest the run
            // is known by: a film of another start would be another run.
            if (!run.startSha256.empty()) {
                const std::string file = line.substr(command.size() + 1);
                std::string bytes;
                if (!readRegularFile(file, bytes, error, largestCheckpointBytes))
                    return false;
                if (const std::string now = sha256Hex(bytes); now != run.startSha256) {
                    error = printablePath(file) + ": not the start file run " + run.id +
                            " started from (SHA-256 recorded " + run.startSha256 + ", now " + now + ")";
                    return false;
                }
            }
            replay.script += line + "\n";
        } else if (command == "trace" && line != "trace off") {
            replay.script += "film " + replay.snapshots + line.substr(line.find_last_of(' ')) + "\n";
            filmed = true;
        } else if (command == "trace-systems" || command == "checkpoint-every") {
            continue;
        } else if (command == "step") {
            replay.script += line + "\n";
            stepped = true;
        } else {
            error = printablePath(scriptPath) + ":" + std::to_string(number) + ": '" + printableText(line, 80) +
                    "' is not a command a film plays again";
            return false;
        }
    }
    if (!stepped || !filmed) {
        error = printablePath(scriptPath) + ": no " + (filmed ? "step" : "trace") +
                ", so not a run's script a film can play again";
        return false;
    }
    replay.scriptPath = workDir + "/film-script.txt";
    replay.command = {simulator, "--quiet", "--seed", std::to_string(run.seed), "--log", workDir + "/game.log",
                      replay.scriptPath};
    return true;
}
