// nolva-sim: the headless runner. It drives one simulation document with
// commands, for experiments and for tests, through the same document the
// windowed program uses. This file reads the options and the script; the
// commands are rows of the table in cli/RunnerCommands.cpp.

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "cli/Runner.h"
#include "cli/RunnerCommands.h"
#include "model/Simulation.h"
#include "document/ParameterTable.h"
#include "io/FileReplacement.h"
#include "model/Random.h"

#ifndef NOLVA_VERSION
// Used when the build does not define the version.
#define NOLVA_VERSION "unknown"
#endif

namespace {

constexpr const char* programName = "nolva-sim";
// Status 1 covers a failed command, an unreadable script and lost output; status 2 covers bad
// options and a script that cannot be opened.
constexpr int exitCommandError = 1;
constexpr int exitUsageError = 2;

const char* const usageText =
    "Usage: nolva-sim [--seed N] [--log PATH] [--quiet] [-e COMMAND]... [SCRIPT]\n"
    "Runs a vowel-system simulation without a window.\n"
    "\n"
    "Commands come from each -e COMMAND and from SCRIPT (a file, or - for\n"
    "standard input, one per line) in the order given on the command line; empty\n"
    "lines and lines starting with # are ignored. A new document is made before\n"
    "the first command, unless that command is 'open' or 'start-from'.\n"
    "\n"
    "Options:\n"
    "  -e COMMAND    run COMMAND (may be given many times)\n"
    "  --seed N      start the random generator in state N (default 1)\n"
    "  --log PATH    write the game log to PATH (default: Log.txt in $TMPDIR or /tmp)\n"
    "  --quiet       no progress bar\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n";

// The options, then the commands from the runner's table, then the names
// `set` knows, wrapped to the terminal's customary width.
std::string helpText()
{
    constexpr std::size_t width = 79;
    std::string text = usageText + runnerCommandsHelp() + '\n';
    text += "Parameters for set:\n";
    std::string line = " ";
    for (const ParameterInfo& p : parameterTable()) {
        // The 1 is the blank before the name. A name that would pass column 79 starts a new line
        // instead.
        if (line.size() + 1 + std::strlen(p.name) > width) {
            text += line + '\n';
            line = " ";
        }
        line += ' ';
        line += p.name;
    }
    // The loop writes a line out only when the next name does not fit, so the last one is still
    // pending here.
    return text + line + '\n';
}

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName,
                 message.c_str(), programName);
    std::exit(exitUsageError);
}

struct Options {
    bool quiet = false;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> logPath;
    std::vector<std::string> commands;
    std::optional<std::string> script;
    // How many of the commands come before the script, which runs in its
    // place on the command line.
    std::size_t commandsBeforeScript = 0;
};

// Walks the arguments once, left to right, and leaves by usageError at the first bad one. --help
// and --version act as soon as they are reached, so an error before them wins and anything after
// them is not looked at.
Options parseOptions(int argc, char** argv)
{
    Options options;
    // Set by "--": from then on even an argument that begins with a dash is taken as the script's
    // name.
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Accepts both "--seed=5" and "--seed 5". The second form advances i, so the loop does not
        // see the value again as an argument of its own. "--seed=" gives an empty string, which
        // the callers refuse.
        auto value = [&](const std::string& name) -> std::string {
            const std::string prefix = name + "=";
            if (arg.rfind(prefix, 0) == 0)
                return arg.substr(prefix.size());
            if (i + 1 >= argc)
                usageError("option '" + name + "' needs a value");
            return argv[++i];
        };
        // Matches the whole name or the name followed by "=", so "--seeds" is an unknown option
        // and not a seed.
        auto is = [&](const std::string& name) { return arg == name || arg.rfind(name + "=", 0) == 0; };

        if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.script)
                usageError("only one SCRIPT may be given");
            options.script = arg;
            // Remembers the script's place: for "-e A file -e B" this is 1, so A runs before the
            // file and B after it.
            options.commandsBeforeScript = options.commands.size();
        } else if (arg == "--") {
            onlyOperands = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(helpText().c_str(), stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("%s %s\n", programName, NOLVA_VERSION);
            std::exit(0);
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (is("--seed")) {
            const std::string text = value("--seed");
            std::uint32_t seed = 0;
            // from_chars takes neither leading blanks nor a sign for an unsigned number and
            // reports overflow, so " 7", "-1" and 4294967296 are refused. The check of r.ptr
            // refuses trailing text such as "12x".
            const auto r = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                usageError("invalid seed '" + text + "' (expected 0 to 4294967295)");
            options.seed = seed;
        } else if (is("--log")) {
            const std::string text = value("--log");
            if (text.empty())
                usageError("option '--log' needs a path");
            options.logPath = text;
        } else if (arg == "-e") {
            if (i + 1 >= argc)
                usageError("option '-e' needs a command");
            options.commands.push_back(argv[++i]);
        } else if (arg.rfind("-e", 0) == 0 && arg.size() > 2 && arg[1] == 'e') {
            // The command may be attached, as in "-enew"; a bare "-e" was handled above.
            options.commands.push_back(arg.substr(2));
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    // Without a script all commands count as coming before it, which leaves main's second command
    // loop nothing to do.
    if (!options.script)
        options.commandsBeforeScript = options.commands.size();
    return options;
}

bool isCommentOrEmpty(const std::string& line)
{
    // The carriage return is skipped as a blank, so an empty line of a file with CRLF line ends
    // counts as empty.
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// A script line longer than any command needs: a file of one endless line
// (say /dev/zero) must not take all the memory there is.
constexpr std::size_t longestScriptLine = 1024 * 1024;

// End means that nothing was left to read; an empty line is still a Line.
enum class LineRead { Line, End, TooLong };

// Reads up to the next line break, which is consumed but not stored. A last line without a break
// is still returned as a Line, and the call after it gives End. A line of exactly
// longestScriptLine bytes is accepted; one byte more gives TooLong, with the rest of it left
// unread.
LineRead readScriptLine(std::FILE* script, std::string& line)
{
    line.clear();
    bool any = false;
    for (int c = getc_unlocked(script); c != EOF; c = getc_unlocked(script)) {
        any = true;
        if (c == '\n')
            return LineRead::Line;
        if (line.size() == longestScriptLine)
            return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
    return any ? LineRead::Line : LineRead::End;
}

[[noreturn]] void failWith(const std::string& message)
{
    // Output so far goes out first, so that it stands before the message when both streams go to
    // the same place.
    std::fflush(stdout);
    // A message may quote a script's bytes; a NUL among them would cut it.
    const std::string shown = printablePath(message);
    std::fprintf(stderr, "%s: %s\n", programName, shown.c_str());
    std::exit(exitCommandError);
}

}  // namespace

int main(int argc, char** argv)
{
    ignoreWriteSignals();
    const Options options = parseOptions(argc, argv);

    // The script is opened before any command runs, so a misspelt name fails with nothing done,
    // even when -e commands come before it.
    std::FILE* script = nullptr;
    if (options.script) {
        if (*options.script == "-") {
            script = stdin;
        } else {
            script = std::fopen(options.script->c_str(), "r");
            if (!script) {
                std::fprintf(stderr, "%s: %s: %s\n", programName, options.script->c_str(),
                             std::strerror(errno));
                return exitUsageError;
            }
        }
    }

    Simulation simulation;
    // Seed and log path must be in place before the first command, which may already draw random
    // numbers or write to the log.
    if (options.seed)
        simulation.random.setState(*options.seed);
    if (options.logPath)
        simulation.log.setPath(*options.logPath);
    // The log drops what it cannot write; say so once, and fail at the end.
    simulation.log.setLossListener([warned = false](const std::string& reason) mutable {
        // The flag lives in the listener itself: exchange returns its old value and sets it, so
        // only the first loss prints. The count of lost lines is asked for at the end of main.
        if (std::exchange(warned, true))
            return;
        std::fprintf(stderr, "%s: warning: cannot write the game log: %s\n", programName,
                     printablePath(reason).c_str());
    });

    // The second argument is false when standard error is not a terminal, so redirected messages
    // are not mixed with a progress bar.
    Runner runner(simulation, !options.quiet && ::isatty(STDERR_FILENO));
    // Runs one command line and ends the program if it fails. Warnings are printed before the
    // error is looked at, since failWith does not return and they would be lost.
    auto run = [&](long long lineNumber, const std::string& line) {
        if (isCommentOrEmpty(line))
            return;
        const auto error = runner.execute(line);
        for (const std::string& warning : runner.takeWarnings())
            std::fprintf(stderr, "%s: line %lld: warning: %s\n", programName, lineNumber,
                         printablePath(warning).c_str());
        if (error)
            failWith("line " + std::to_string(lineNumber) + ": " + *error);
    };

    // For -e commands the "line" in messages is the command's place among them, counted from 1.
    for (std::size_t k = 0; k < options.commandsBeforeScript; ++k)
        run(static_cast<long long>(k + 1), options.commands[k]);
    if (script) {
        std::string line;
        long long lineNumber = 0;
        for (LineRead r = readScriptLine(script, line); r != LineRead::End; r = readScriptLine(script, line)) {
            // Comments and empty lines are counted too, so the number matches the line in the
            // script.
            ++lineNumber;
            if (r == LineRead::TooLong)
                failWith("line " + std::to_string(lineNumber) + ": longer than " +
                         std::to_string(longestScriptLine) + " bytes");
            run(lineNumber, line);
        }
        // A read error ends the loop just as the end of the file does, and only ferror tells them
        // apart. Without this a script cut short would pass for a complete one. EIO stands in when
        // errno is 0.
        if (std::ferror(script))
            failWith((*options.script == "-" ? std::string("standard input") : *options.script) + ": " +
                     std::strerror(errno ? errno : EIO));
    }
    for (std::size_t k = options.commandsBeforeScript; k < options.commands.size(); ++k)
        run(static_cast<long long>(k + 1), options.commands[k]);
    runner.finish();
    // Checked after the runner has finished, so a failure to write the results gives status 1
    // although every command succeeded.
    if (const auto error = Runner::checkStandardOutput())
        failWith(*error);
    // Lost log lines did not stop the run, but they still make it end with status 1.
    if (const long long lost = simulation.log.lostLines())
        failWith(std::to_string(lost) + (lost == 1 ? " game log line was" : " game log lines were") +
                 " not written");
    return 0;
}
