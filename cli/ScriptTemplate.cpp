#include "cli/Experiment.h"

#include <algorithm>
#include <cstdlib>

#include "document/Checkpoint.h"

namespace {

// Stand-ins in a script template: names and paths hold no control
// characters (they are refused when read), so these cannot clash with them.
constexpr char markRunId = '\x01';
constexpr char markRunDir = '\x02';
constexpr char markValue = '\x03';  // followed by the value's index and markEnd
constexpr char markEnd = '\x04';
// A count of games from the founders: followed by "K G D" and markEnd, it
// stands for value K times G divided by D, at least 1.
constexpr char markGames = '\x05';

}  // namespace

// Whether the start file, or one of the start files, is a checkpoint.
static bool startsFromCheckpoint(const Experiment& e)
{
    // Told from the bytes read, which the runs start from.
    if (!e.start.empty() && !e.startFiles.empty())
        return isCheckpoint(reinterpret_cast<const unsigned char*>(e.startFiles[0].bytes.data()),
                            e.startFiles[0].bytes.size());
    if (!e.start.empty())
        return isCheckpointFile(e.start);
    for (const VariedParameter& v : e.varied)
        if (v.isFile)
            return true;
    return false;
}

std::string scriptTemplate(const Experiment& e)
{
    const auto output = [&](const std::string& name) { return std::string(1, markRunDir) + "/" + name + partSuffix; };
    // The name is plain text (checked when it was read); a line break kept
    // out here as well would otherwise turn the rest of it into commands.
    std::string name = e.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    std::string script = "# " + name + ", run " + markRunId + "\n";
    std::string settings, start = e.start, founders;
    // The games of each run and how often it is measured, when they follow
    // its founders.
    std::string games = std::to_string(e.games);
    std::string every = std::to_string(e.measureEvery);
    for (std::size_t k = 0; k < e.varied.size(); ++k) {
        const std::string value = markValue + std::to_string(k) + markEnd;
        if (e.varied[k].isFile) {
            start = value;
        } else if (e.varied[k].isFounders) {
            founders = value;
            if (e.gamesPerAgent > 0) {
                const auto scaled = [&](int divisor) {
                    return markGames + std::to_string(k) + " " + std::to_string(e.gamesPerAgent) + " " +
                           std::to_string(divisor) + markEnd;
                };
                games = scaled(1);
                if (e.measureEvery == 0)
                    every = scaled(defaultMeasurements);
            }
        } else if (!e.varied[k].isRecord) {
            settings += "set " + e.varied[k].name + " " + value + "\n";
        }
    }
    // Games per agent of a new document's founders.
    if (e.measureEvery == 0 && founders.empty())
        every = std::to_string(std::max(1LL, e.games / defaultMeasurements));
    for (const auto& [parameter, value] : e.fixed)
        settings += "set " + parameter + " " + value + "\n";
    if (!start.empty()) {
        // A checkpoint's own random generator would make every seed the
        // same run. A vowel-system file holds no generator, so it is opened
        // as it always was.
        script += (startsFromCheckpoint(e) ? "start-from " : "open ") + start + "\n" + settings;
    } else if (!settings.empty() || !founders.empty()) {
        // The founders take some parameters (their step size, for one) when
        // the population is made, so it is made again once every value is in
        // effect; making it puts six parameters back to their start-up
        // values, so all are set once more.
        script += settings + (founders.empty() ? "new" : "new " + founders) + "\n" + settings;
    }
    script += "trace " + output("trace.tsv") + " " + every + "\n";
    script += "trace-systems " + output("categories.tsv") + " " + every + "\n";
    if (e.settleWindow > 0)
        script += "settle " + every + " " + std::to_string(e.settleWindow) + (e.untilSettled ? " stop" : "") + "\n";
    // The run's state at its end is kept too (a checkpoint that the run
    // keeps while it plays, made once at the end unless asked more often):
    // asked for more games, the run goes on from there. A run followed
    // until it settles keeps none: going on, the runner would not know the
    // measurements before, and would say another thing of its settling.
    const bool keepsState = e.checkpointEvery > 0 || e.settleWindow == 0;
    if (keepsState)
        script += "checkpoint-every " + std::string(1, markRunDir) + "/" + runCheckpoint + " " +
                  (e.checkpointEvery > 0 ? std::to_string(e.checkpointEvery) : games) + "\n";
    script += "step " + games + "\n";
    if (keepsState)
        script += "checkpoint-every off\n";
    script += "trace off\n";
    script += "trace-systems off\n";
    script += "systems " + output("systems.tsv") + "\n";
    script += "agents " + output("agents.tsv") + "\n";
    script += "vowels " + output("vowels.tsv") + "\n";
    script += "params " + output("parameters.tsv") + "\n";
    script += "save " + output("population.nolva") + "\n";
    script += "measure " + output("final.tsv") + "\n";
    return script;
}

bool fillScript(const std::string& pattern, const std::string& runId, const std::string& runDir,
                const std::vector<std::string>& values, std::string& script)
{
    script.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == markRunId) {
            script += runId;
        } else if (c == markRunDir) {
            script += runDir;
        } else if (c == markGames) {
            // The founders' value times the games per agent, over the divisor.
            const std::size_t end = pattern.find(markEnd, i);
            if (end == std::string::npos)
                return false;
            char* after = nullptr;
            const unsigned long long k = std::strtoull(pattern.c_str() + i + 1, &after, 10);
            const long long perAgent = std::strtoll(after, &after, 10);
            const long long divisor = std::strtoll(after, &after, 10);
            if (k >= values.size() || perAgent < 1 || divisor < 1 || after != pattern.c_str() + end)
                return false;
            const long long founders = std::atoll(values[k].c_str());
            if (founders < 1 || founders > 5000)
                return false;
            script += std::to_string(std::max(1LL, founders * perAgent / divisor));
            i = end;
        } else if (c == markValue) {
            const std::size_t end = pattern.find(markEnd, i);
            if (end == std::string::npos)
                return false;
            const std::size_t k = std::strtoul(pattern.c_str() + i + 1, nullptr, 10);
            if (k >= values.size())
                return false;
            script += values[k];
            i = end;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            return false;
        } else {
            script += c;
        }
    }
    return true;
}

std::string runScript(const Experiment& e, const SweepRun& run, const std::string& runDir)
{
    std::string script;
    fillScript(scriptTemplate(e), run.id, runDir, run.values, script);
    return script;
}
