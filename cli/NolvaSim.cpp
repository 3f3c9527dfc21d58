// nolva-sim: the headless runner. It drives one simulation document with
// commands, for experiments and for tests, through the same document the
// windowed program uses.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/FieldParser.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/ParameterTable.h"
#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Simulation.h"
#include "model/Statistics.h"
#include "model/VowelSymbol.h"
#include "io/FileReplacement.h"
#include "sound/WavFile.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace {

constexpr const char* programName = "nolva-sim";
constexpr int exitCommandError = 1;
constexpr int exitUsageError = 2;

const char* const usageText =
    "Usage: nolva-sim [--seed N] [--log PATH] [--quiet] [-e COMMAND]... [SCRIPT]\n"
    "Runs a vowel-system simulation without a window.\n"
    "\n"
    "Commands come from each -e COMMAND in order, then from SCRIPT (a file, or -\n"
    "for standard input), one per line; empty lines and lines starting with #\n"
    "are ignored. A new document is made before the first command, unless that\n"
    "command is 'open'.\n"
    "\n"
    "Options:\n"
    "  -e COMMAND    run COMMAND (may be given many times)\n"
    "  --seed N      start the random generator in state N (default 1)\n"
    "  --log PATH    write the game log to PATH (default: Log.txt in $TMPDIR or /tmp)\n"
    "  --quiet       no progress bar\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Commands:\n"
    "  new                          a new document replaces the current one\n"
    "  open PATH                    open a vowel-system file\n"
    "  save PATH                    save the document as PATH\n"
    "  dump PATH                    write every agent's vowels to PATH as text\n"
    "  log on | log off             log every game to the game log\n"
    "  single                       play one game\n"
    "  multiple [N]                 play numberOfCycles games (first set it to N)\n"
    "  step [N]                     play N continuous steps (default 1, 0 plays none)\n"
    "  set NAME VALUE               set a parameter as its dialog would\n"
    "  add-agent                    add a new agent\n"
    "  remove-agent I               remove agent I (0..5000)\n"
    "  wav POSITION HEIGHT ROUNDING PATH\n"
    "                               write that vowel as a WAV file\n"
    "  state                        print the state of the last game\n"
    "  stats                        print the five phoneme counters\n"
    "  summary                      print every agent's vowels and the averages\n"
    "  measure [PATH]               print the measurement of the vowel system, or\n"
    "                               write it to PATH as a one-row table (TSV)\n"
    "  systems [PATH]               the vowel system's categories as a table (TSV)\n"
    "  trace PATH EVERY | trace off from now on, append the measurement to PATH\n"
    "                               every EVERY games (TSV)\n"
    "\n";

// The usage text ends with the names `set` knows, wrapped to the terminal's
// customary width.
std::string helpText()
{
    constexpr std::size_t width = 79;
    std::string text = usageText;
    std::string line = "Parameters for set:";
    for (const ParameterInfo& p : parameterTable()) {
        if (line.size() + 1 + std::strlen(p.name) > width) {
            text += line + '\n';
            line = " ";
        }
        line += ' ';
        line += p.name;
    }
    return text + line + '\n';
}

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName,
                 message.c_str(), programName);
    std::exit(exitUsageError);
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

std::string fixed(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

std::string hexByte(char c)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return buffer;
}

// How the views name agent i. In a table for people, characters that do not
// print in plain ASCII are replaced by the index.
std::string agentName(int index)
{
    const char letter = agentLetter(index);
    if (letter > 32 && letter < 127)
        return std::string(1, letter);
    return "#" + std::to_string(index);
}

// A progress bar on standard error for long batches, when someone watches.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled(enabled) {}
    ~ProgressBar() { finish(); }

    void update(long long done, long long total)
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
        std::fprintf(stderr, "\r[%s] %3lld%%  %lld/%lld games", bar.c_str(), done * 100 / total, done,
                     total);
        std::fflush(stderr);
    }

    void finish()
    {
        if (shown) {
            std::fprintf(stderr, "\r%*s\r", 70, "");
            std::fflush(stderr);
            shown = false;
        }
    }

private:
    static constexpr long long minimumBatch = 2000;
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point lastDraw{};
};

class Runner {
public:
    // Every document the runner makes plays in sim.
    Runner(Simulation& sim, bool showProgress) : sim(sim), showProgress(showProgress) {}

    // Runs one command line. On failure gives the message to report; what
    // the command printed must have reached standard output.
    std::optional<std::string> execute(const std::string& line)
    {
        if (auto error = dispatch(line))
            return error;
        return checkStandardOutput();
    }

    // Without any command the program still starts with a new document.
    void finish()
    {
        if (!doc)
            makeNewDocument();
    }

    // Flushes standard output; a write that failed on the way (a full disk, a
    // closed pipe) is an error like any other.
    static std::optional<std::string> checkStandardOutput()
    {
        errno = 0;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout))
            return std::nullopt;
        return std::string("standard output: ") + std::strerror(errno ? errno : EIO);
    }

private:
    std::optional<std::string> dispatch(const std::string& line)
    {
        const std::vector<std::string> words = splitWords(line);
        if (words.empty())
            return std::nullopt;
        const std::string& command = words[0];
        // Paths take the rest of the line, so they may hold blanks.
        const std::string rest = restOfLine(line);

        if (!doc) {
            // The program starts with a new document, or with the file it is
            // asked to open.
            if (command == "open")
                return open(words, rest);
            makeNewDocument();
        }

        if (command == "new") {
            if (words.size() != 1)
                return "usage: new";
            makeNewDocument();
        } else if (command == "open") {
            return open(words, rest);
        } else if (command == "save") {
            if (rest.empty())
                return "usage: save PATH";
            std::string error;
            if (!doc->OnSaveDocument(rest, error))
                return error;
        } else if (command == "dump") {
            if (rest.empty())
                return "usage: dump PATH";
            std::string error;
            if (!doc->writeAgentDump(rest, error))
                return error;
        } else if (command == "log") {
            if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
                return "usage: log on | log off";
            doc->logGames = words[1] == "on" ? 1 : 0;
        } else if (command == "single") {
            if (words.size() != 1)
                return "usage: single";
            doc->OnGamesSingle();
            afterGame();
            return traceError();
        } else if (command == "multiple") {
            return multiple(words);
        } else if (command == "step") {
            return step(words);
        } else if (command == "set") {
            return set(words);
        } else if (command == "add-agent") {
            if (words.size() != 1)
                return "usage: add-agent";
            doc->OnAgentAdd();
        } else if (command == "remove-agent") {
            if (words.size() != 2)
                return "usage: remove-agent I";
            int index = 0;
            std::string message;
            if (!readIntegerField(words[1], agentToDeleteLowest, agentToDeleteHighest, index, message))
                return message;
            doc->removeAgent(index);
        } else if (command == "wav") {
            return wav(words, line);
        } else if (command == "state") {
            if (words.size() != 1)
                return "usage: state";
            printState();
        } else if (command == "stats") {
            if (words.size() != 1)
                return "usage: stats";
            std::printf("imitated=%d\trandom=%d\tshifted=%d\tdeleted=%d\tmerged=%d\n",
                        sim.statistics.imitatedPhonemesAdded, sim.statistics.randomPhonemesAdded,
                        sim.statistics.phonemesShifted, sim.statistics.badPhonemesDeleted,
                        sim.statistics.phonemesMerged);
        } else if (command == "summary") {
            if (words.size() != 1)
                return "usage: summary";
            printSummary();
        } else if (command == "measure" || command == "systems") {
            return measure(command, rest);
        } else if (command == "trace") {
            return trace(words, rest);
        } else {
            return "unknown command '" + command + "'";
        }
        return std::nullopt;
    }

    static std::string restOfLine(const std::string& line)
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

    void makeNewDocument()
    {
        auto fresh = std::make_unique<CVornixDoc>(sim);
        fresh->OnNewDocument();
        adopt(std::move(fresh));
    }

    void adopt(std::unique_ptr<CVornixDoc> fresh)
    {
        doc = std::move(fresh);
        doc->batchProgress = [this](int done, int total) {
            bar.update(done, total);
            afterGame();
        };
        tracing.seenGames = doc->gamesPlayed;
    }

    std::optional<std::string> open(const std::vector<std::string>& words, const std::string& rest)
    {
        if (words.size() < 2)
            return "usage: open PATH";
        auto fresh = std::make_unique<CVornixDoc>(sim);
        std::string error;
        if (!fresh->OnOpenDocument(rest, error))
            return error;
        adopt(std::move(fresh));
        return std::nullopt;
    }

    std::optional<std::string> multiple(const std::vector<std::string>& words)
    {
        if (words.size() > 2)
            return "usage: multiple [N]";
        if (words.size() == 2) {
            const ParameterInfo& cycles = parameterFor(&Parameters::numberOfCycles);
            double value = 0.0;
            std::string message;
            if (!readParameterValue(cycles, words[1], value, message))
                return message;
            cycles.put(sim.params, value);
        }
        doc->OnGamesMultiple();
        bar.finish();
        return traceError();
    }

    std::optional<std::string> step(const std::vector<std::string>& words)
    {
        if (words.size() > 2)
            return "usage: step [N]";
        int steps = 1;
        if (words.size() == 2) {
            std::string message;
            // Like a batch, zero steps are a run that plays nothing.
            if (!readIntegerField(words[1], 0, 2147483647, steps, message))
                return message;
        }
        doc->continuousPlay = 1;
        for (int i = 0; i < steps; ++i) {
            doc->continuousStep();
            bar.update(i + 1, steps);
            afterGame();
        }
        bar.finish();
        return traceError();
    }

    std::optional<std::string> set(const std::vector<std::string>& words)
    {
        if (words.size() != 3)
            return "usage: set NAME VALUE";
        const ParameterInfo* p = findParameter(words[1]);
        if (!p)
            return "unknown parameter '" + words[1] + "'";
        double value = 0.0;
        std::string message;
        if (!readParameterValue(*p, words[2], value, message))
            return message;
        p->put(sim.params, value);
        if (p->marksModified)
            doc->SetModifiedFlag(true);
        return std::nullopt;
    }

    std::optional<std::string> wav(const std::vector<std::string>& words, const std::string& line)
    {
        if (words.size() < 5)
            return "usage: wav POSITION HEIGHT ROUNDING PATH";
        double articulation[3];
        for (int i = 0; i < 3; ++i) {
            std::string message;
            if (!readNumberField(words[static_cast<std::size_t>(i + 1)], articulation[i], message))
                return message;
        }
        // The path is everything after the three numbers.
        std::size_t at = 0;
        for (int w = 0; w < 4; ++w) {
            at = line.find_first_not_of(" \t", at);
            at = line.find_first_of(" \t", at);
        }
        at = line.find_first_not_of(" \t", at);
        const std::string path = line.substr(at, line.find_last_not_of(" \t\r") + 1 - at);
        std::string error;
        if (!writeVowelWav(sim, path, articulation[0], articulation[1], articulation[2], error))
            return error;
        return std::nullopt;
    }

    // measure / systems: for people on standard output, or as a table in a
    // file that is replaced only when it is written whole.
    std::optional<std::string> measure(const std::string& command, const std::string& path)
    {
        const VowelSystemMeasurement m = doc->measure();
        const bool categories = command == "systems";
        if (path.empty()) {
            const std::string text =
                categories ? categoryHeader() + '\n' + categoryRows(m) : measurementText(m);
            std::fwrite(text.data(), 1, text.size(), stdout);
            return std::nullopt;
        }
        const std::string table = categories ? categoryHeader() + '\n' + categoryRows(m)
                                             : measurementHeader() + '\n' + measurementRow(m) + '\n';
        std::string error;
        if (!replaceFileContents(path, table, error))
            return error;
        return std::nullopt;
    }

    std::optional<std::string> trace(const std::vector<std::string>& words, const std::string& rest)
    {
        if (words.size() == 2 && words[1] == "off") {
            tracing.stop();
            return traceError();
        }
        if (words.size() < 3)
            return "usage: trace PATH EVERY | trace off";
        // The path may hold blanks; EVERY is the last word.
        const std::string& everyText = words.back();
        std::string path = rest.substr(0, rest.size() - everyText.size());
        path.erase(path.find_last_not_of(" \t") + 1);
        int every = 0;
        std::string message;
        if (!readIntegerField(everyText, 1, 2147483647, every, message))
            return message;
        tracing.stop();
        std::string refusal;
        std::FILE* file = openTraceFile(path, refusal);
        if (!file)
            return refusal;
        tracing.file = file;
        tracing.path = path;
        tracing.every = every;
        tracing.sinceRow = 0;
        tracing.seenGames = doc->gamesPlayed;
        // A new or empty file starts with the header.
        if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0)
            tracing.write(measurementHeader());
        return traceError();
    }

    // A trace is appended to, so it is opened in place rather than replaced;
    // like every file the runner writes it must be a regular file, and a FIFO
    // must not hold the run waiting for a reader.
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

    // After every game step of single, multiple and step: a trace row when
    // EVERY games have been played since the last one.
    void afterGame()
    {
        if (!doc || doc->gamesPlayed == tracing.seenGames)
            return;
        tracing.seenGames = doc->gamesPlayed;
        if (!tracing.file || ++tracing.sinceRow < tracing.every)
            return;
        tracing.sinceRow = 0;
        tracing.write(measurementRow(doc->measure()));
    }

    std::optional<std::string> traceError()
    {
        if (tracing.error.empty())
            return std::nullopt;
        std::string error;
        std::swap(error, tracing.error);
        return error;
    }

    void printState()
    {
        std::printf("agents=%d\tspeaker=%d\thearer=%d\tresult=%d\taverage=%s\tspeakerSymbol=%s\t"
                    "hearerSymbol=%s\tspeakerPhonemes=%d\thearerPhonemes=%d\tchange=%d\n",
                    doc->population().getCount(), doc->speakerIndex, doc->hearerIndex, doc->lastResult,
                    formatGeneral(doc->averageSuccess, 17).c_str(), hexByte(doc->speakerSymbol).c_str(),
                    hexByte(doc->hearerSymbol).c_str(), doc->speakerPhonemeCount, doc->hearerPhonemeCount,
                    doc->agentCountChange);
    }

    void printSummary()
    {
        const Population& population = doc->population();
        const int agents = population.getCount();
        std::string out = "agent  vowels (success ratio)\n";
        long long phonemes = 0;
        std::map<unsigned char, int> agentsWithSymbol;
        for (int i = 0; i < agents; ++i) {
            const Agent& agent = population.at(i);
            std::string name = agentName(i);
            name.resize(std::max<std::size_t>(name.size(), 5), ' ');
            out += name + "  ";
            std::map<unsigned char, bool> seen;
            for (int j = 0; j < agent.phonemeCount(); ++j) {
                const Phoneme& p = agent.phonemes.at(j);
                const char symbol = vowelSymbol(p);
                if (j > 0)
                    out += "  ";
                out += vowelSymbolUtf8(symbol) + " " +
                       (p.useCount > 0 ? fixed(p.successRatio(), 2) : std::string("new"));
                seen[static_cast<unsigned char>(symbol)] = true;
            }
            if (agent.phonemeCount() == 0)
                out += "(none)";
            out += '\n';
            for (const auto& entry : seen)
                ++agentsWithSymbol[entry.first];
            phonemes += agent.phonemeCount();
        }

        std::vector<std::pair<int, unsigned char>> shared;
        for (const auto& entry : agentsWithSymbol)
            shared.emplace_back(entry.second, entry.first);
        std::stable_sort(shared.begin(), shared.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        out += "\nvowels shared (agents having them):";
        for (const auto& entry : shared)
            out += "  " + vowelSymbolUtf8(static_cast<char>(entry.second)) + " " +
                   std::to_string(entry.first) + "/" + std::to_string(agents);
        if (shared.empty())
            out += "  none";
        out += '\n';
        out += "average success " + fixed(doc->averageSuccess, 3) + ", mean repertoire " +
               (agents > 0 ? fixed(static_cast<double>(phonemes) / agents, 2) : std::string("-")) +
               " vowels, " + std::to_string(agents) + " agents\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    }

    // The open trace, if any. A failed write stops it; the command that played
    // the game reports why.
    struct Trace {
        std::FILE* file = nullptr;
        std::string path;
        long long every = 0;
        long long sinceRow = 0;
        long long seenGames = 0;
        std::string error;

        ~Trace() { stop(); }

        void write(const std::string& row)
        {
            errno = 0;
            if (std::fputs((row + '\n').c_str(), file) < 0 || std::fflush(file) != 0) {
                error = path + ": " + (errno ? std::strerror(errno) : "cannot be written");
                stop();
            }
        }

        void stop()
        {
            if (file && std::fclose(file) != 0 && error.empty())
                error = path + ": " + std::strerror(errno);
            file = nullptr;
        }
    };

    Simulation& sim;
    bool showProgress;
    ProgressBar bar{showProgress};
    Trace tracing;
    std::unique_ptr<CVornixDoc> doc;
};

struct Options {
    bool quiet = false;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> logPath;
    std::vector<std::string> commands;
    std::optional<std::string> script;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const std::string& name) -> std::string {
            const std::string prefix = name + "=";
            if (arg.rfind(prefix, 0) == 0)
                return arg.substr(prefix.size());
            if (i + 1 >= argc)
                usageError("option '" + name + "' needs a value");
            return argv[++i];
        };
        auto is = [&](const std::string& name) { return arg == name || arg.rfind(name + "=", 0) == 0; };

        if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.script)
                usageError("only one SCRIPT may be given");
            options.script = arg;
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
            options.commands.push_back(arg.substr(2));
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    return options;
}

bool isCommentOrEmpty(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// A script line longer than any command needs: a file of one endless line
// (say /dev/zero) must not take all the memory there is.
constexpr std::size_t longestScriptLine = 1024 * 1024;

enum class LineRead { Line, End, TooLong };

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
    if (options.seed)
        simulation.random.setState(*options.seed);
    if (options.logPath)
        simulation.log.setPath(*options.logPath);
    // The log drops what it cannot write; say so once, and fail at the end.
    simulation.log.setLossListener([warned = false](const std::string& reason) mutable {
        if (std::exchange(warned, true))
            return;
        std::fprintf(stderr, "%s: warning: cannot write the game log: %s\n", programName,
                     printablePath(reason).c_str());
    });

    Runner runner(simulation, !options.quiet && ::isatty(STDERR_FILENO));
    auto run = [&](long long lineNumber, const std::string& line) {
        if (isCommentOrEmpty(line))
            return;
        if (const auto error = runner.execute(line))
            failWith("line " + std::to_string(lineNumber) + ": " + *error);
    };

    for (std::size_t k = 0; k < options.commands.size(); ++k)
        run(static_cast<long long>(k + 1), options.commands[k]);
    if (script) {
        std::string line;
        long long lineNumber = 0;
        for (LineRead r = readScriptLine(script, line); r != LineRead::End; r = readScriptLine(script, line)) {
            ++lineNumber;
            if (r == LineRead::TooLong)
                failWith("line " + std::to_string(lineNumber) + ": longer than " +
                         std::to_string(longestScriptLine) + " bytes");
            run(lineNumber, line);
        }
        if (std::ferror(script))
            failWith((*options.script == "-" ? std::string("standard input") : *options.script) + ": " +
                     std::strerror(errno ? errno : EIO));
    }
    runner.finish();
    if (const auto error = Runner::checkStandardOutput())
        failWith(*error);
    if (const long long lost = simulation.log.lostLines())
        failWith(std::to_string(lost) + (lost == 1 ? " game log line was" : " game log lines were") +
                 " not written");
    return 0;
}
