/*
 * Holds the script commands: a table joins each name to its usage, help, argument limits and
 * handler, and the lookup, the list and the help text at the end are read from it. A handler gets
 * the Runner and the parsed call and returns nothing on success, or the message of what went
 * wrong. Handlers index their arguments on the strength of the limits in their row, so a row and
 * its handler must change together. Playing commands work on the runner's document and then ask
 * for trace errors; step also goes through resumeStep, afterStep and finishStep, in that order, to
 * keep checkpoints. Commands that yield tables build the whole text first and share one writer for
 * standard output and files.
 */
#include "cli/RunnerCommands.h"
#include "cli/RunnerFilm.h"
#include "cli/RunnerTypology.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "document/FieldParser.h"
#include "document/MeasureTable.h"
#include "document/ParameterTable.h"
#include "io/FileReplacement.h"
#include "io/NumberText.h"
#include "io/Tsv.h"
#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Statistics.h"
#include "model/VowelSymbol.h"
#include "sound/WavFile.h"

// The synopsis comes from the command's own row, so a handler that refuses its arguments shows the
// same words as the help.
std::string CommandCall::usage() const
{
    return std::string("usage: ") + command.usage;
}

// Splits "PATH EVERY" from its end, so that the path may hold blanks: with rest "my run.ck 500"
// the last word is "500", what stands before it is "my run.ck ", and trimming leaves "my run.ck".
// This counts on rest ending exactly where its last word ends.
std::optional<std::string> CommandCall::pathAndEvery(std::string& path, int& every) const
{
    // The rows of these commands allow a single argument for the sake of "off"; any other single
    // word, such as a path without its number, is turned away here.
    if (arguments() < 2)
        return usage();
    const std::string& everyText = words.back();
    path = rest.substr(0, rest.size() - everyText.size());
    // Were nothing but blanks left, find_last_not_of would give npos, and npos + 1 is 0, so the
    // whole string would be erased.
    path.erase(path.find_last_not_of(" \t") + 1);
    std::string message;
    // Zero must not get through: Runner::afterStep takes the remainder of a division by this
    // number.
    if (!readIntegerField(everyText, 1, 2147483647, every, message))
        return message;
    return std::nullopt;
}

namespace {

// ---- Printing for people

std::string fixed(double value, int decimals)
{
    return fixedDecimals(value, decimals, "nan");
}

// The cast through unsigned char keeps the result to two digits: where char is signed, byte E9
// would otherwise be widened to 0xFFFFFFE9.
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
    // Accepts 33 to 126, which leaves out the blank and DEL. A byte above 127 fails one of the two
    // tests whether char is signed (negative) or unsigned (too large).
    if (letter > 32 && letter < 127)
        return std::string(1, letter);
    return "#" + std::to_string(index);
}

// One line of tab-separated name=value fields. The average is asked for with 17 digits, enough to
// tell any two doubles apart, and the symbols are given as hexadecimal bytes because they need not
// be printable.
void printState(const CVornixDoc& doc)
{
    std::printf("agents=%d\tspeaker=%d\thearer=%d\tresult=%d\taverage=%s\tspeakerSymbol=%s\t"
                "hearerSymbol=%s\tspeakerPhonemes=%d\thearerPhonemes=%d\tchange=%d\n",
                doc.population().getCount(), doc.speakerIndex, doc.hearerIndex, doc.lastResult,
                formatGeneral(doc.averageSuccess, 17).c_str(), hexByte(doc.speakerSymbol).c_str(),
                hexByte(doc.hearerSymbol).c_str(), doc.speakerPhonemeCount, doc.hearerPhonemeCount,
                doc.agentCountChange);
}

// Goes through the agents once, writing a row for each while it counts vowels and the agents that
// have each symbol; the two closing lines are made from those counts. The text is gathered whole
// and written in one call.
void printSummary(const CVornixDoc& doc)
{
    const Population& population = doc.population();
    const int agents = population.getCount();
    std::string out = "agent  vowels (success ratio)\n";
    long long phonemes = 0;
    // Keyed by unsigned char so that symbols are ordered by byte value from 0 to 255, whatever the
    // sign of char.
    std::map<unsigned char, int> agentsWithSymbol;
    for (int i = 0; i < agents; ++i) {
        const Agent& agent = population.at(i);
        std::string name = agentName(i);
        // Pads to the width of the heading "agent". The max keeps resize from cutting a longer
        // name: "#12345" stays at six characters.
        name.resize(std::max<std::size_t>(name.size(), 5), ' ');
        out += name + "  ";
        // Works as a set: an agent with two vowels of the same symbol counts once for it. Vowels
        // i, i and a add one to i and one to a, though three to the number of phonemes.
        std::map<unsigned char, bool> seen;
        for (int j = 0; j < agent.phonemeCount(); ++j) {
            const Phoneme& p = agent.phonemes.at(j);
            const char symbol = vowelSymbol(p);
            if (j > 0)
                out += "  ";
            // A vowel that has not been used yet has no success ratio to show, so it is marked as
            // new instead.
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

    // The count comes first in each pair, since it is what the sort below compares.
    std::vector<std::pair<int, unsigned char>> shared;
    for (const auto& entry : agentsWithSymbol)
        shared.emplace_back(entry.second, entry.first);
    // The pairs arrive in symbol order from the map, and the stable sort keeps that order among
    // equal counts: a 3, e 5, i 3 becomes e, a, i.
    std::stable_sort(shared.begin(), shared.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out += "\nvowels shared (agents having them):";
    for (const auto& entry : shared)
        out += "  " + vowelSymbolUtf8(static_cast<char>(entry.second)) + " " + std::to_string(entry.first) +
               "/" + std::to_string(agents);
    if (shared.empty())
        out += "  none";
    out += '\n';
    // The mean is vowels per agent, 70 vowels among 20 agents giving 3.50; with no agents there is
    // nothing to divide by and a dash stands in its place.
    out += "average success " + fixed(doc.averageSuccess, 3) + ", mean repertoire " +
           (agents > 0 ? fixed(static_cast<double>(phonemes) / agents, 2) : std::string("-")) + " vowels, " +
           std::to_string(agents) + " agents\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// ---- The handlers, in the order of the table

// What a command that replaces the document says of the one it replaces:
// that logging is off in the new one, as in the window; and, for a file,
// that random draws were taken before it, so that the run is not the one a
// script beginning with that command plays from the seed.
CommandResult replaceDocument(Runner& runner, const char* what, const std::function<CommandResult()>& replace,
                              bool fromFile)
{
    // The flag and the draw count have to be read before replace runs, since afterwards
    // runner.document() is the new document. Without a document there is neither logging to lose
    // nor a draw to report.
    const bool logging = runner.hasDocument() && runner.document().logGames;
    const auto draws = runner.hasDocument() ? runner.simulation().random.drawCount() : 0;
    // A failed replacement returns its own message, and neither of the warnings below is given.
    if (auto error = replace())
        return error;
    if (fromFile && draws > 0)
        runner.warn(std::to_string(draws) + " random draws were taken before this " + what +
                    " (by the document it replaces): the run is not the one that begins with it");
    if (logging && !runner.document().logGames)
        runner.warn(std::string("game logging is off in the document this ") + what +
                    " made (log on turns it on again)");
    return std::nullopt;
}

// Without an argument the default number of founders is used. Zero is accepted and asks for a
// document with no agents.
CommandResult newDocument(Runner& runner, const CommandCall& call)
{
    int founders = CVornixDoc::newDocumentAgents;
    if (call.arguments() == 1) {
        std::string message;
        if (!readIntegerField(call.argument(0), 0, CVornixDoc::newDocumentMostAgents, founders, message))
            return "number of founders: " + message;
    }
    // The lambda captures founders by reference, which holds because replaceDocument calls it
    // before returning. Making a document reports no failure, hence the empty result; the false
    // leaves out the warning about earlier draws.
    return replaceDocument(runner, "new", [&] {
        runner.makeNewDocument(founders);
        return CommandResult();
    }, false);
}

// The whole rest of the line is the path, so blanks in it need no quotes.
CommandResult open(Runner& runner, const CommandCall& call)
{
    return replaceDocument(runner, "open", [&] { return runner.openDocument(call.rest); }, true);
}

CommandResult startFrom(Runner& runner, const CommandCall& call)
{
    // Commands before a first start-from (set, log on) needed a document,
    // whose places took draws: the run starts as if it had never been made.
    // On failure the run ends, so nothing is put back.
    runner.undoStartUpDraws();
    // This has to come after the draws are undone, because replaceDocument reads the draw count as
    // it starts. KeepOwn is what sets this command apart from open: the random generator goes on
    // from its own state and not from the one in the file.
    return replaceDocument(runner, "start-from",
                           [&] { return runner.openDocument(call.rest, CVornixDoc::Generator::KeepOwn); }, true);
}

// The document reports failure by returning false with the reason in error, and that reason
// becomes the result of the command; checkpoint and dump work the same way.
CommandResult save(Runner& runner, const CommandCall& call)
{
    std::string error;
    if (!runner.document().OnSaveDocument(call.rest, error))
        return error;
    return std::nullopt;
}

// Writes a single checkpoint when asked. It does not go through the path, lock or list of steps
// that checkpoint-every sets up in the Runner.
CommandResult checkpoint(Runner& runner, const CommandCall& call)
{
    std::string error;
    if (!runner.document().OnSaveCheckpoint(call.rest, error))
        return error;
    return std::nullopt;
}

CommandResult dump(Runner& runner, const CommandCall& call)
{
    std::string error;
    if (!runner.document().writeAgentDump(call.rest, error))
        return error;
    return std::nullopt;
}

// Sets a flag and nothing else. A step that keeps checkpoints looks at the flag as it begins, to
// decide whether its game log lines are copied beside the checkpoint.
CommandResult log(Runner& runner, const CommandCall& call)
{
    const std::string& choice = call.argument(0);
    if (choice != "on" && choice != "off")
        return call.usage();
    runner.document().logGames = choice == "on" ? 1 : 0;
    return std::nullopt;
}

// A step finds no game to play while fewer than two agents are left (both
// partners of a game may die); the user hears of it rather than reading a
// shorter run as a full one.
void reportGamesPlayed(Runner& runner, long long asked, long long gamesBefore)
{
    // Measured from the document's own count and not from the number of rounds asked for: after
    // step 100, a count that rose from 500 to 540 is reported as 40 of 100.
    const long long played = runner.document().gamesPlayed - gamesBefore;
    if (played < asked)
        runner.warn(std::to_string(played) + " of " + std::to_string(asked) +
                    " games played: fewer than two agents were left for the rest");
}

// The count is taken before the game so that the report can tell whether one was played. The trace
// error comes last and is the result of the command.
CommandResult single(Runner& runner, const CommandCall&)
{
    const long long before = runner.document().gamesPlayed;
    runner.document().OnGamesSingle();
    runner.afterGame();
    reportGamesPlayed(runner, 1, before);
    return runner.traceError();
}

// An N given here stays in the parameters, so a later multiple without an argument plays the same
// number.
CommandResult multiple(Runner& runner, const CommandCall& call)
{
    if (call.arguments() == 1) {
        const ParameterInfo& cycles = parameterFor(&Parameters::numberOfCycles);
        double value = 0.0;
        std::string message;
        // N is the parameter's value, whose limit is the dialog's; step
        // plays any number of games.
        if (!readParameterValue(cycles, call.argument(0), value, message))
            return std::string(cycles.name) + ": " + message + " (step N plays any number of games)";
        cycles.put(runner.simulation().params, value);
    }
    const long long before = runner.document().gamesPlayed;
    runner.document().OnGamesMultiple();
    // The progress display is ended before a warning may be printed.
    runner.progress().finish();
    reportGamesPlayed(runner, runner.simulation().params.numberOfCycles, before);
    return runner.traceError();
}

// Plays continuous steps one by one, perhaps from the middle: if resumeStep opens a checkpoint
// made after 400 games of a step 1000, done is 400 and the loop plays the 600 games left. With
// done equal to steps no game is played.
CommandResult step(Runner& runner, const CommandCall& call)
{
    int steps = 1;
    if (call.arguments() == 1) {
        std::string message;
        // Like a batch, zero steps are a run that plays nothing.
        if (!readIntegerField(call.argument(0), 0, 2147483647, steps, message))
            return message;
    }
    // A step resumed from a checkpoint would not know the measurements
    // before it, and could end elsewhere than the run it goes on.
    if (runner.settling().stopsSteps() && runner.keepsCheckpoints())
        return "a step that ends once settled cannot keep checkpoints (checkpoint-every off, or settle without stop)";
    // Taken before resumeStep, because opening a checkpoint moves gamesPlayed on. This number is
    // part of the step's identity, and the count from it includes the games that the checkpoint
    // brings back.
    const long long before = runner.document().gamesPlayed;
    runner.document().continuousPlay = 1;
    int done = 0;
    // Opening a kept checkpoint replaces the document.
    if (auto error = runner.resumeStep(before, steps, done))
        return error;
    // Fetched only now, since a reference taken before resumeStep could be left pointing at the
    // document that was replaced.
    CVornixDoc& doc = runner.document();
    Settling& settling = runner.settling();
    bool bySettling = false;
    for (int i = done; i < steps && !bySettling; ++i) {
        doc.continuousStep();
        runner.progress().update(i + 1, steps);
        // The work that follows a game comes before afterStep, which may write a checkpoint. A
        // later run compares the last rows of the traces with the checkpoint's game, so the
        // checkpoint has to come last.
        runner.afterGame();
        // The number passed is the games done since the step began, resumed ones included. With
        // checkpoints every 250, a step resumed at 500 writes its next one at 750 and not 250
        // games after some other start.
        if (auto error = runner.afterStep(before, i + 1)) {
            // Each way out of the loop ends the step, which closes the log copy and drops its
            // unwritten lines. They belong to games after the last checkpoint, and a resumed run
            // plays those again.
            runner.finishStep();
            runner.progress().finish();
            return error;
        }
        // Looked at after afterStep, so that when the stop falls on a game due for a checkpoint,
        // that checkpoint is written before the command ends.
        if (runner.stopRequested()) {
            runner.finishStep();
            runner.progress().finish();
            return std::string(Runner::stoppedMessage);
        }
        // Tested after a game and not before the first, so a system that had settled earlier still
        // plays one game when any are left to play.
        bySettling = settling.stopsSteps() && settling.settled();
    }
    runner.finishStep();
    runner.progress().finish();
    // Told of both outcomes: that the step stopped because the system settled, or that it ran
    // through all its games without that.
    if (settling.stopsSteps())
        settling.stepEnded(bySettling);
    // A step cut short by settling has fewer games on purpose, and the warning would wrongly blame
    // a lack of agents.
    if (!bySettling)
        reportGamesPlayed(runner, steps, before);
    return runner.traceError();
}

// Takes "settle off", or two numbers with an optional "stop". Both numbers are read before start
// is called, so a refused one leaves the settling in use as it was.
CommandResult settle(Runner& runner, const CommandCall& call)
{
    if (call.arguments() == 1 && call.argument(0) == "off") {
        runner.settling().stop();
        return std::nullopt;
    }
    // Turns away a single word other than "off" and a third word other than "stop". After this,
    // having three arguments is enough to mean stop, which is how start is called below.
    if (call.arguments() < 2 || (call.arguments() == 3 && call.argument(2) != "stop"))
        return call.usage();
    int every = 0, window = 0;
    std::string message;
    if (!readIntegerField(call.argument(0), 1, 2147483647, every, message))
        return "EVERY: " + message;
    if (!readIntegerField(call.argument(1), 1, 1000000, window, message))
        return "K: " + message;
    runner.settling().start(every, window, call.arguments() == 3);
    return std::nullopt;
}

// The name is looked up and the value read before anything is stored, so a refused command leaves
// the parameters as they were.
CommandResult set(Runner& runner, const CommandCall& call)
{
    const ParameterInfo* p = findParameter(call.argument(0));
    if (!p)
        return "unknown parameter '" + call.argument(0) + "'";
    double value = 0.0;
    std::string message;
    if (!readParameterValue(*p, call.argument(1), value, message))
        return message;
    p->put(runner.simulation().params, value);
    // Only parameters whose table entry says so mark the document as changed.
    if (p->marksModified)
        runner.document().SetModifiedFlag(true);
    return std::nullopt;
}

CommandResult addAgent(Runner& runner, const CommandCall& call)
{
    int count = 1;
    if (call.arguments() == 1) {
        std::string message;
        // As many as the agent commands can address.
        if (!readIntegerField(call.argument(0), 0, agentToDeleteHighest, count, message))
            return message;
    }
    // Each agent is added by a call of its own, so add-agent 3 does the same as add-agent three
    // times; zero adds none.
    for (int i = 0; i < count; ++i)
        runner.document().OnAgentAdd();
    return std::nullopt;
}

CommandResult checkpointEvery(Runner& runner, const CommandCall& call)
{
    // "off" is a command only when it stands alone: "checkpoint-every off 10" keeps checkpoints in
    // a file named off.
    if (call.arguments() == 1 && call.argument(0) == "off") {
        runner.stopCheckpoints();
        return std::nullopt;
    }
    std::string path;
    int every = 0;
    if (auto error = call.pathAndEvery(path, every))
        return error;
    // The lock on the path is taken here, so a path in use by another process is refused at once.
    // What an earlier run left there is not read until the first step.
    return runner.keepCheckpoints(path, every);
}

CommandResult parametersCommand(Runner&, const CommandCall& call);

// The index is checked against the fixed range of the command, not against the number of agents
// there are now.
CommandResult removeAgent(Runner& runner, const CommandCall& call)
{
    int index = 0;
    std::string message;
    if (!readIntegerField(call.argument(0), agentToDeleteLowest, agentToDeleteHighest, index, message))
        return message;
    runner.document().removeAgent(index);
    return std::nullopt;
}

// Reads the numbers from the split words but takes the path from the line itself, so that blanks
// inside it are kept as written.
CommandResult wav(Runner& runner, const CommandCall& call)
{
    double articulation[3];
    for (std::size_t i = 0; i < 3; ++i) {
        std::string message;
        if (!readNumberField(call.argument(i), articulation[i], message))
            return message;
    }
    // The path is everything after the three numbers.
    const std::string& line = call.line;
    std::size_t at = 0;
    // Steps over four words, the command and its three numbers; each turn skips blanks and then
    // goes to the end of the word. In "wav 0.5 1 0 my vowel.wav" the position becomes 3, 7, 9 and
    // 11, and the search after the loop finds the path at 12. It needs the minimum of four
    // arguments set in the row: without a path the position would be npos and substr would throw.
    for (int w = 0; w < 4; ++w) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
    }
    at = line.find_first_not_of(" \t", at);
    // The carriage return is trimmed along with the blanks, so a line that ends in CR LF does not
    // leave one in the file name.
    const std::string path = line.substr(at, line.find_last_not_of(" \t\r") + 1 - at);
    std::string error;
    if (!writeVowelWav(runner.simulation(), path, articulation[0], articulation[1], articulation[2], error))
        return error;
    return std::nullopt;
}

CommandResult state(Runner& runner, const CommandCall&)
{
    printState(runner.document());
    return std::nullopt;
}

CommandResult stats(Runner& runner, const CommandCall&)
{
    const Statistics& statistics = runner.simulation().statistics;
    std::printf("imitated=%d\trandom=%d\tshifted=%d\tdeleted=%d\tmerged=%d\n", statistics.imitatedPhonemesAdded,
                statistics.randomPhonemesAdded, statistics.phonemesShifted, statistics.badPhonemesDeleted,
                statistics.phonemesMerged);
    return std::nullopt;
}

CommandResult summary(Runner& runner, const CommandCall&)
{
    printSummary(runner.document());
    return std::nullopt;
}

// measure / systems: for people on standard output, or as a table in a file
// that is replaced only when it is written whole.
CommandResult writeMeasurement(const std::string& text, const std::string& path)
{
    if (path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::nullopt;
    }
    std::string error;
    if (!replaceFileContents(path, text, error))
        return error;
    return std::nullopt;
}

// Without a path the measurement is laid out for reading; with one it becomes a header line and a
// single row.
CommandResult measure(Runner& runner, const CommandCall& call)
{
    const VowelSystemMeasurement m = runner.document().measure();
    // While settling is followed, its columns are put after those of the measurement in the header
    // and the row alike; the two must be extended together or the table's columns no longer match.
    const Settling& settling = runner.settling();
    // Whether the run settled, while it is followed.
    if (settling.isOn())
        return writeMeasurement(call.rest.empty() ? measurementText(m) + settling.text()
                                                  : measurementHeader() + '\t' + Settling::header() + '\n' +
                                                        measurementRow(m) + '\t' + settling.row() + '\n',
                                call.rest);
    return writeMeasurement(call.rest.empty() ? measurementText(m)
                                              : measurementHeader() + '\n' + measurementRow(m) + '\n',
                            call.rest);
}

// Unlike measure, this gives the same tab-separated table on standard output as in a file.
CommandResult systems(Runner& runner, const CommandCall& call)
{
    const VowelSystemMeasurement m = runner.document().measure();
    return writeMeasurement(categoryHeader() + '\n' + categoryRows(m), call.rest);
}

CommandResult agents(Runner& runner, const CommandCall& call)
{
    return writeMeasurement(agentHeader() + '\n' + agentRows(runner.document().population().agents()), call.rest);
}

// The rows need a measurement as well as the agents, and it is made afresh for each call.
CommandResult vowels(Runner& runner, const CommandCall& call)
{
    const CVornixDoc& doc = runner.document();
    return writeMeasurement(vowelHeader() + '\n' + vowelRows(doc.population().agents(), doc.measure()), call.rest);
}

// Serves both kinds of trace, which differ only in the kind passed on. As with checkpoint-every,
// "off" followed by a number is taken as a path.
CommandResult startOrStopTrace(Runner& runner, const CommandCall& call, Runner::TraceKind kind)
{
    if (call.arguments() == 1 && call.argument(0) == "off") {
        runner.stopTrace(kind);
        // Asked after stopping, so that a failure in writing the trace is still reported by the
        // command that ends it.
        return runner.traceError();
    }
    std::string path;
    int every = 0;
    if (auto error = call.pathAndEvery(path, every))
        return error;
    return runner.startTrace(kind, path, every);
}

CommandResult trace(Runner& runner, const CommandCall& call)
{
    return startOrStopTrace(runner, call, Runner::TraceKind::Measurement);
}

CommandResult traceSystems(Runner& runner, const CommandCall& call)
{
    return startOrStopTrace(runner, call, Runner::TraceKind::Systems);
}

// Shows the values in the simulation's parameters, the same ones that set and multiple write to.
CommandResult parametersCommand(Runner& runner, const CommandCall& call)
{
    return writeMeasurement(parameterValueTable(runner.simulation().params), call.rest);
}

// Stands for no upper limit on the words; it is used in the rows that end in a path, since a path
// with blanks is split into several.
constexpr int any = RunnerCommand::anyNumber;
constexpr bool needsDocument = true;
// The false value of the table's document column, given to open and start-from, which bring a
// document of their own. The row of new counts as needing one.
constexpr bool makesDocument = false;

// One row a command. Adding a command: write its handler above and add its
// row here; `--help`, the usage message and the dispatch follow from the row.
// clang-format off
constexpr RunnerCommand commands[] = {
    // name, synopsis, help, arguments (fewest, most), document, handler
    {"new", "new [N]", "a new document of N founders (default 20, 0..5000)\n"
                       "replaces the current one", 0, 1, needsDocument, newDocument},
    {"open", "open PATH", "open a vowel-system file or a checkpoint", 1, any, makesDocument, open},
    {"start-from", "start-from PATH", "open PATH as a run's start: from a checkpoint\n"
                                      "everything but the random generator, which goes\n"
                                      "on from --seed", 1, any, makesDocument, startFrom},
    {"save", "save PATH", "save the document as PATH", 1, any, needsDocument, save},
    {"checkpoint", "checkpoint PATH",
     "save everything the run needs to go on exactly (open PATH resumes it)", 1, any, needsDocument, checkpoint},
    {"checkpoint-every", "checkpoint-every PATH EVERY | checkpoint-every off",
     "from now on, keep a checkpoint in PATH every EVERY\n"
     "steps of step; run again, the step that made it goes\n"
     "on from it (traces, film and game log cut back to it)", 1, any, needsDocument, checkpointEvery},
    {"dump", "dump PATH", "write every agent's vowels to PATH as text", 1, any, needsDocument, dump},
    {"log", "log on | log off", "log every game to the game log", 1, 1, needsDocument, log},
    {"single", "single", "play one game", 0, 0, needsDocument, single},
    {"multiple", "multiple [N]", "play numberOfCycles games (first set it to N)", 0, 1, needsDocument, multiple},
    {"step", "step [N]", "play N continuous steps (default 1, 0 plays none)", 0, 1, needsDocument, step},
    {"settle", "settle EVERY K [stop] | settle off",
     "from now on, measure every EVERY games whether the\n"
     "system has settled (the same over the last K\n"
     "measurements); measure then says so, and with stop\n"
     "a step ends once it has", 1, 3, needsDocument, settle},
    {"set", "set NAME VALUE", "set a parameter as its dialog would", 2, 2, needsDocument, set},
    {"params", "params [PATH]", "every parameter and its value, as a table (TSV)", 0, any, needsDocument,
     parametersCommand},
    {"add-agent", "add-agent [N]", "add a new agent, or N of them (0..5000)", 0, 1, needsDocument, addAgent},
    {"remove-agent", "remove-agent I", "remove agent I (0..5000)", 1, 1, needsDocument, removeAgent},
    {"wav", "wav POSITION HEIGHT ROUNDING PATH", "write that vowel as a WAV file", 4, any, needsDocument, wav},
    {"state", "state", "print the state of the last game", 0, 0, needsDocument, state},
    {"stats", "stats", "print the five phoneme counters", 0, 0, needsDocument, stats},
    {"summary", "summary", "print every agent's vowels and the averages", 0, 0, needsDocument, summary},
    {"measure", "measure [PATH]", "print the measurement of the vowel system, or\n"
                                  "write it to PATH as a one-row table (TSV)", 0, any, needsDocument, measure},
    {"systems", "systems [PATH]", "the vowel system's categories as a table (TSV)", 0, any, needsDocument, systems},
    {"agents", "agents [PATH]", "every agent: place, age, step size, vowels (TSV)", 0, any, needsDocument, agents},
    {"vowels", "vowels [PATH]", "every agent's vowels with formants, symbol, counts\n"
                                "and category (TSV)", 0, any, needsDocument, vowels},
    {"trace", "trace PATH EVERY | trace off", "from now on, append the measurement to PATH\n"
                                              "every EVERY games (TSV)", 1, any, needsDocument, trace},
    {"trace-systems", "trace-systems PATH EVERY | trace-systems off",
     "from now on, append the categories to PATH every\nEVERY games, each row after its games (TSV)", 1, any,
     needsDocument, traceSystems},
    {"film", "film PATH EVERY | film off", "from now on, append a snapshot of every agent's\n"
                                         "vowels to PATH every EVERY games, for nolva-plot film", 1, any, needsDocument,
     filmCommand},
    {"typology", "typology [--world W] [PATH]",
     "the vowel system beside the world's languages (W: upsid,\n"
     "phoible or phoible-families; upsid unless told), or every\n"
     "language by its distance in PATH (TSV)", 0, any, needsDocument, typologyCommand},
};
// clang-format on

}  // namespace

// The span views a constant table that lasts as long as the program, so callers may keep it; the
// order is that of the rows.
std::span<const RunnerCommand> runnerCommands()
{
    return commands;
}

// Compares whole names, case included, and gives null for an unknown one, which the caller must
// test for. The pointer leads into the constant table and is not to be freed.
const RunnerCommand* findRunnerCommand(std::string_view name)
{
    for (const RunnerCommand& command : commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

std::string runnerCommandsHelp()
{
    // The synopsis takes the first column; one too wide for it, leaving
    // fewer than two blanks before the help, gets a line of its own (two
    // blanks are what tells a reader, and the manual-page generator, where
    // the help begins).
    constexpr std::size_t indent = 2;
    constexpr std::size_t synopsisWidth = 29;
    // 31 blanks, which serve both as the width to pad a synopsis to and as the indent of further
    // help lines.
    const std::string helpColumn(indent + synopsisWidth, ' ');
    std::string text = "Commands:\n";
    for (const RunnerCommand& command : commands) {
        std::string synopsis = std::string(indent, ' ') + command.usage;
        // The size already includes the indent, so a usage of up to 27 characters fits: that of
        // typology has exactly 27 and shares its line with the help, while that of trace has 28
        // and gets its own.
        if (synopsis.size() + 2 <= helpColumn.size())
            synopsis.resize(helpColumn.size(), ' ');
        else
            synopsis += '\n' + helpColumn;
        text += synopsis;
        // Each line break inside a help text is followed by the indent, so that all its lines
        // begin in the same column.
        for (const char* c = command.help; *c; ++c)
            text += *c == '\n' ? '\n' + helpColumn : std::string(1, *c);
        text += '\n';
    }
    return text;
}
