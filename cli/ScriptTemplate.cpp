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
    std::string settings, start = e.start;
    for (std::size_t k = 0; k < e.varied.size(); ++k) {
        const std::string value = markValue + std::to_string(k) + markEnd;
        if (e.varied[k].isFile)
            start = value;
        else
            settings += "set " + e.varied[k].name + " " + value + "\n";
    }
    for (const auto& [parameter, value] : e.fixed)
        settings += "set " + parameter + " " + value + "\n";
    if (!start.empty()) {
        // A checkpoint's own random generator would make every seed the
        // same run. A vowel-system file holds no generator, so it is opened
        // as it always was.
        script += (startsFromCheckpoint(e) ? "start-from " : "open ") + start + "\n" + settings;
    } else if (!settings.empty()) {
        // The founders take some parameters (their step size, for one) when
        // the population is made, so it is made again once every value is in
        // effect; making it puts six parameters back to their start-up
        // values, so all are set once more.
        script += settings + "new\n" + settings;
    }
    const std::string every = std::to_string(e.measureEvery);
    script += "trace " + output("trace.tsv") + " " + every + "\n";
    script += "trace-systems " + output("categories.tsv") + " " + every + "\n";
    if (e.checkpointEvery > 0)
        script += "checkpoint-every " + std::string(1, markRunDir) + "/" + runCheckpoint + " " +
                  std::to_string(e.checkpointEvery) + "\n";
    script += "step " + std::to_string(e.games) + "\n";
    if (e.checkpointEvery > 0)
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
