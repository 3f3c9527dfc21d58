/*
 * Turns an experiment's TOML text into a checked Experiment, or into one error message that names
 * the file and, where a node is at hand, its line. Loading reads the file under a size limit and
 * hands the text to the parser; a reader then walks the resulting table and stops at the first
 * problem. The order of its steps matters: start files go first into the list of varied columns,
 * ties then refer to varied parameters by index, and the games and intervals are worked out once
 * the founders are known. The caller's experiment is replaced only after everything has succeeded.
 */
#include "cli/Experiment.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <toml++/toml.h>

#include "cli/ContentDigest.h"
#include "cli/SweepDirectory.h"
#include "document/Checkpoint.h"
#include "document/FieldParser.h"
#include "document/MeasureTable.h"
#include "document/ParameterTable.h"
#include "document/VowelFile.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

constexpr long long mostGames = 2147483647;  // what one `step` plays at most
// A range's last value is taken when it lies within this fraction of a step
// of `to`, so that 0.05..0.2 by 0.05 ends at 0.2 despite rounding.
constexpr double rangeTolerance = 1e-9;
// Caps the grid of runs and also the values a single range may give, so a tiny step is refused
// before its list is built.
constexpr std::size_t mostRuns = 1000000;
constexpr long long defaultFounders = 20;  // a new document's

// The founders of a new population are no parameter, but an experiment
// varies, ties and fixes them as one, checked as the runner's `new N` is
// (at least two, so that the runs play).
const ParameterInfo foundersInfo{"agents", "founders", ParameterKind::Integer, 2, 5000, false, false, nullptr, nullptr};

// The name stays "agents", by which the experiment file and its ties refer to the founders; only
// the column differs. Callers pass an empty list when the values are read afterwards or follow
// from a tie.
VariedParameter founders(std::vector<std::string> values)
{
    VariedParameter v;
    v.name = foundersInfo.name;
    // Not "agents": final.tsv has that column already, the agents at the end.
    v.column = "founders";
    v.values = std::move(values);
    v.isFounders = true;
    return v;
}

// Fills one Experiment from a parsed table. The read methods return false once error is set, so a
// caller only passes the false on. Path and experiment are held by reference and must outlive the
// reader.
class Reader {
public:
    Reader(const std::string& path, Experiment& experiment) : path(path), e(experiment) {}

    // On false the experiment may be half filled, and parseExperiment then drops it.
    bool read(const toml::table& root)
    {
        static const std::set<std::string> known = {"name", "games", "games_per_agent", "measure_every", "seeds",
                                                    "start", "checkpoint_every", "until", "settle_window",
                                                    "vary", "tie", "fixed"};
        // A misspelt key would otherwise be ignored, and the runs would quietly use a default.
        for (const auto& [key, node] : root)
            if (!known.count(std::string(key.str())))
                return fail(node, std::string(key.str()), "unknown key");

        if (const auto* node = root.get("name")) {
            const auto* text = node->as_string();
            if (!text || text->get().empty())
                return fail(*node, "name", "expected a non-empty text");
            if (const std::string why = plainTextProblem(text->get()); !why.empty())
                return fail(*node, "name", why);
            e.name = text->get();
        } else {
            // Without a name the file's stem serves: sweeps/noise.toml gives "noise". TOML text is
            // UTF-8 by definition, but a file name may hold other bytes, so only this branch tests
            // the encoding.
            e.name = std::filesystem::path(path).stem().string();
            std::string why = plainTextProblem(e.name);
            if (why.empty() && !isUtf8(e.name))
                why = "is not UTF-8 text, which the tables must be";
            if (!why.empty())
                return failAtFile("name", "the file's name " + why + "; give the experiment a name = \"...\"");
        }

        const auto* games = root.get("games");
        const auto* perAgent = root.get("games_per_agent");
        if (!games && !perAgent)
            return failAtFile("games", "missing (the games of each run, or games_per_agent)");
        if (games && perAgent)
            return fail(*perAgent, "games_per_agent", "either games or games_per_agent, not both");
        if (games && !readCount(*games, "games", 1, mostGames, e.games))
            return false;
        // This fills only the count per agent; e.games follows in readFounders, once the founders
        // are known.
        if (perAgent && !readCount(*perAgent, "games_per_agent", 1, mostGames, e.gamesPerAgent))
            return false;

        if (!readSeeds(root.get("seeds")))
            return false;

        // Must be read before [vary]: readFounders recognises a list of start files by looking at
        // the first varied column alone.
        if (const auto* start = root.get("start")) {
            if (const auto* list = start->as_array()) {
                // Several start populations: a varied column of its own,
                // the first, holding each file's absolute path.
                if (list->empty())
                    return fail(*start, "start", "no files: the grid is empty");
                VariedParameter files;
                files.name = files.column = "start";
                files.isFile = true;
                for (const auto& item : *list) {
                    std::string file;
                    if (!readStartFile(item, file))
                        return false;
                    // The path is a cell of every table: R, pandas and the
                    // plot program must read it back as it is.
                    if (file.find('\\') != std::string::npos || !isUtf8(file))
                        return fail(item, "start",
                                    printablePath(file) + ": " +
                                        (isUtf8(file) ? "a backslash" : "a name that is not UTF-8") +
                                        " cannot go into the tables unchanged; rename the file or its folder");
                    // Paths are compared after readStartFile has normalised them, so "a.txt" and
                    // "./a.txt" count as one file.
                    if (std::find(files.values.begin(), files.values.end(), file) != files.values.end())
                        return fail(item, "start", printablePath(file) + " is listed twice");
                    files.values.push_back(file);
                }
                e.varied.push_back(files);
            } else if (!readStartFile(*start, e.start)) {
                return false;
            }
        }

        if (const auto* vary = root.get("vary")) {
            const auto* table = vary->as_table();
            if (!table)
                return fail(*vary, "vary", "expected a table of parameters");
            for (const auto& [key, node] : inFileOrder(*table)) {
                VariedParameter p = key == foundersInfo.name ? founders({}) : VariedParameter{key, snakeCase(key), {}};
                if (!readValues(*node, "vary." + key, p.values))
                    return false;
                e.varied.push_back(p);
            }
        }
        // Ties come after [vary], because each looks up its source among the parameters already in
        // the list.
        if (const auto* tie = root.get("tie")) {
            const auto* table = tie->as_table();
            if (!table)
                return fail(*tie, "tie", "expected a table of parameters");
            for (const auto& [key, node] : inFileOrder(*table))
                if (!readTie(key, *node))
                    return false;
        }
        if (const auto* fixedNode = root.get("fixed")) {
            const auto* table = fixedNode->as_table();
            if (!table)
                return fail(*fixedNode, "fixed", "expected a table of parameters");
            for (const auto& [key, node] : inFileOrder(*table)) {
                const std::string where = "fixed." + key;
                // Finds tied parameters as well as varied ones, since both sit in e.varied.
                const bool alsoVaried = std::any_of(e.varied.begin(), e.varied.end(),
                                                    [&name = key](const VariedParameter& v) { return v.name == name; });
                if (alsoVaried)
                    return fail(*node, where, "is also varied");
                std::string value;
                if (!readValue(*node, where, value))
                    return false;
                // Fixed founders become a varied column with a single value, which multiplies the
                // number of runs by one.
                if (key == foundersInfo.name)
                    e.varied.push_back(founders({value}));
                else
                    e.fixed.emplace_back(key, value);
            }
        }

        // Has to precede the intervals below: when games are counted per agent, e.games is set
        // only here, and it is their upper bound.
        if (!readFounders(root, perAgent))
            return false;
        // Bounds for every run: those of the run with the fewest games.
        e.measureEvery = std::max(1LL, e.games / defaultMeasurements);
        if (const auto* every = root.get("measure_every"))
            if (!readCount(*every, "measure_every", 1, e.games, e.measureEvery))
                return false;
        // Zero leaves the interval open when games are counted per agent. e.games is then the
        // length of the shortest run, and an interval drawn from it would measure the longer runs
        // more often.
        if (!root.get("measure_every") && e.gamesPerAgent > 0)
            e.measureEvery = 0;
        if (const auto* every = root.get("checkpoint_every"))
            if (!readCount(*every, "checkpoint_every", 1, e.games, e.checkpointEvery))
                return false;

        // Comes after checkpoint_every, whose value it needs to refuse the two together.
        if (!readSettling(root))
            return false;

        // The grid is the product of the seeds and the free columns: 10 seeds, 5 values of one
        // parameter and 4 of another make 200 runs. Tied columns are skipped because they move
        // with their source and add no runs. Testing after each factor stops the product early
        // instead of letting it grow on.
        std::size_t runs = e.seeds.size();
        for (const VariedParameter& v : e.varied) {
            if (v.tiedTo >= 0)
                continue;
            runs *= v.values.size();
            if (runs > mostRuns)
                return failAtFile("vary", "more than " + std::to_string(mostRuns) + " runs");
        }
        return true;
    }

private:
    using Entry = std::pair<std::string, const toml::node*>;

    // toml++ keeps a table's keys sorted; the file's order is the one people
    // wrote and expect in the tables.
    static std::vector<Entry> inFileOrder(const toml::table& table)
    {
        // The entries point into the table, which must therefore outlive them.
        std::vector<Entry> entries;
        for (const auto& [key, node] : table)
            entries.emplace_back(std::string(key.str()), &node);
        // Line first, then column, so that keys written on one line, as in an inline table, keep
        // their order too.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const auto& pa = a.second->source().begin;
            const auto& pb = b.second->source().begin;
            return std::tie(pa.line, pa.column) < std::tie(pb.line, pb.column);
        });
        return entries;
    }

    // Returns false in every case, so that a caller can report and give up in one statement. The
    // message reads like "sweep.toml:7: seeds: ...", with the line on which the given node begins.
    bool fail(const toml::node& node, const std::string& key, const std::string& why)
    {
        error = path + ":" + std::to_string(node.source().begin.line) + ": " + key + ": " + why;
        return false;
    }

    // For problems that belong to no single node, such as a missing key or a grid that is too
    // large; the message then has no line.
    bool failAtFile(const std::string& key, const std::string& why)
    {
        error = path + ": " + key + ": " + why;
        return false;
    }

    // until = "settled" ends each run once its system settled (games are
    // then a cap); settle_window = K measurements tell it, 5 unless given.
    // Either has the tables say whether and since when each run settled.
    bool readSettling(const toml::table& root)
    {
        const auto* until = root.get("until");
        const auto* window = root.get("settle_window");
        if (until && (!until->as_string() || until->as_string()->get() != "settled"))
            return fail(*until, "until", "expected \"settled\" (each run plays until its system settled, or its games)");
        // A run resumed from a checkpoint would not know the measurements
        // before it, and say another thing of its settling.
        if ((until || window) && e.checkpointEvery > 0)
            return fail(until ? *until : *window, until ? "until" : "settle_window",
                        "cannot go with checkpoint_every: a run resumed from a checkpoint would not know the "
                        "measurements before it");
        // A window given alone leaves this false, so that the runs still play all their games.
        e.untilSettled = until != nullptr;
        if (window && !readCount(*window, "settle_window", 1, 1000000, e.settleWindow))
            return false;
        if (!window && until)
            e.settleWindow = defaultSettleWindow;
        return true;
    }

    // The founders against a start file, and the games of each run when
    // they are counted per agent.
    bool readFounders(const toml::table& root, const toml::node* perAgent)
    {
        // At most one entry can match: [tie] and [fixed] both refuse a name that is already in the
        // list, and TOML allows a key only once per table.
        const auto found = std::find_if(e.varied.begin(), e.varied.end(),
                                        [](const VariedParameter& v) { return v.isFounders; });
        // A single start file is kept in e.start, a list of them as the first varied column.
        const bool startFile = !e.start.empty() || (!e.varied.empty() && e.varied[0].isFile);
        // startFile is true only when the start key was read, so root.get("start") is not null
        // here.
        if (found != e.varied.end() && startFile)
            return fail(*root.get("start"), "agents",
                        "a start file brings its own population; agents makes a new one (give one of the two)");
        // The games were given directly and have already been read.
        if (!perAgent)
            return true;
        if (startFile)
            return fail(*perAgent, "games_per_agent",
                        "counts games by the founders of a new population (agents), not by a start file");
        // The founders' values, or a new document's.
        std::vector<long long> counts;
        // Founders tied by a factor have no values of their own, so their counts are worked out
        // from the source's: source values 10 and 20 with times = 2 give 20 and 40 founders.
        // Varied or fixed founders, and those tied by a list, carry their counts themselves.
        if (found == e.varied.end())
            counts.push_back(defaultFounders);
        else if (found->tiedTo < 0 || !found->values.empty())
            for (const std::string& v : found->values)
                counts.push_back(std::atoll(v.c_str()));
        else
            for (const std::string& v : e.varied[static_cast<std::size_t>(found->tiedTo)].values)
                if (double value = 0.0; readTsvNumber(v, value))
                    counts.push_back(static_cast<long long>(tiedValue(found->factor, value)));
        // There is at least one count to take the extremes of, since an empty list of values was
        // refused when it was read.
        const long long fewest = *std::min_element(counts.begin(), counts.end());
        const long long most = *std::max_element(counts.begin(), counts.end());
        // Divides instead of multiplying, so that the test itself cannot overflow. With 20
        // founders, 107374182 games per agent still pass and 107374183 are refused.
        if (e.gamesPerAgent > mostGames / most)
            return fail(*perAgent, "games_per_agent",
                        "times " + std::to_string(most) + " founders is more than " + std::to_string(mostGames) +
                            " games");
        // The shortest run sets e.games: 1000 games per agent with 20 and 50 founders give 20000,
        // which then bounds the intervals.
        e.games = e.gamesPerAgent * fewest;
        // The count per agent is kept as a column with one value, marked as a record; it leaves
        // the number of runs as it is.
        VariedParameter recorded;
        recorded.name = recorded.column = "games_per_agent";
        recorded.values = {std::to_string(e.gamesPerAgent)};
        recorded.isRecord = true;
        // Stays last, because growing the list may invalidate found.
        e.varied.push_back(recorded);
        return true;
    }

    // Both bounds are inclusive. On failure value is left untouched, so a default set beforehand
    // survives. A number written as 100.0 is refused too, since TOML gives it another type than
    // 100.
    bool readCount(const toml::node& node, const std::string& key, long long lowest, long long highest,
                   long long& value)
    {
        const auto* number = node.as_integer();
        if (!number || number->get() < lowest || number->get() > highest)
            return fail(node, key,
                        "expected a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        value = number->get();
        return true;
    }

    // No key gives the single seed 1, a count K gives the seeds 1 to K, and a list gives its seeds
    // in the order written. So seeds = 3 means 1, 2 and 3, while seeds = [3] means 3 alone.
    bool readSeeds(const toml::node* node)
    {
        if (!node) {
            e.seeds = {1};
            return true;
        }
        if (const auto* count = node->as_integer()) {
            long long k = 0;
            if (!readCount(*node, "seeds", 1, 100000, k))
                return false;
            for (long long s = 1; s <= k; ++s)
                e.seeds.push_back(static_cast<std::uint32_t>(s));
            (void)count;
            return true;
        }
        const auto* list = node->as_array();
        if (!list)
            return fail(*node, "seeds", "expected a count (seeds 1..K) or a list of seeds");
        if (list->empty())
            return fail(*node, "seeds", "no seeds: the grid is empty");
        for (const auto& item : *list) {
            long long seed = 0;
            // The upper bound is the largest 32-bit unsigned number, so the cast below loses
            // nothing. A list may hold seed 0, which a count never produces.
            if (!readCount(item, "seeds", 0, 4294967295LL, seed))
                return false;
            if (std::find(e.seeds.begin(), e.seeds.end(), seed) != e.seeds.end())
                return fail(item, "seeds", "seed " + std::to_string(seed) + " is listed twice");
            e.seeds.push_back(static_cast<std::uint32_t>(seed));
        }
        return true;
    }

    // Returns null after setting error when the name is unknown. The founders are matched first,
    // since they have a description of their own here.
    const ParameterInfo* parameter(const toml::node& node, const std::string& key)
    {
        // Drops the table's prefix: "vary.noise" gives "noise". A key without a dot is used whole,
        // because npos + 1 wraps round to 0.
        const std::string name = key.substr(key.find('.') + 1);
        const ParameterInfo* p = name == foundersInfo.name ? &foundersInfo : findParameter(name);
        if (!p)
            fail(node, key,
                 name == "start" ? "not a parameter; several start populations are start = [\"FILE\", ...] at the top"
                                 : "unknown parameter (see nolva-sim --help)");
        return p;
    }

    // A start population, relative to the experiment file, read as the
    // runner's open reads it, so that a FIFO, a device, a directory or a
    // damaged file is refused here, before anything runs, instead of failing
    // every run.
    bool readStartFile(const toml::node& node, std::string& file)
    {
        const auto* text = node.as_string();
        if (!text || text->get().empty())
            return fail(node, "start", "expected the path of a vowel-system file or a checkpoint");
        std::filesystem::path given(text->get());
        if (given.is_relative())
            given = std::filesystem::absolute(std::filesystem::path(path).parent_path() / given);
        // Resolves "." and ".." as text, without following links. For an experiment in /data/exp,
        // "../pop/x/" becomes /data/pop/x once the loop below has cut the trailing slash; the loop
        // stops at one character so that the root stays "/".
        file = given.lexically_normal().string();
        while (file.size() > 1 && file.back() == '/')
            file.pop_back();
        if (const std::string why = scriptPathProblem(file); !why.empty())
            return fail(node, "start", why);
        // Read once: the bytes checked here are the bytes digested and the
        // bytes every run starts from, whatever happens to the file later.
        StartFile start;
        start.path = file;
        std::string why;
        // The checkpoint limit applies at this point, because the kind of file is known only once
        // its bytes are there. A vowel file meets its own limit further down.
        if (!checkPathBytes(file, why) || !readRegularFile(file, start.bytes, why, largestCheckpointBytes))
            return fail(node, "start", why);
        const auto* data = reinterpret_cast<const unsigned char*>(start.bytes.data());
        // The bytes decide the kind of file, not its name or extension. Either way the contents
        // are parsed only as a check and then dropped; what is kept is the raw bytes.
        if (isCheckpoint(data, start.bytes.size())) {
            CheckpointContents contents;
            // The reader's message may already begin with the path; the prefix test keeps it from
            // appearing twice.
            if (!readCheckpoint(data, start.bytes.size(), contents, why))
                return fail(node, "start", why.rfind(file, 0) == 0 ? why : printablePath(file) + ": " + why);
        } else {
            VowelFileContents contents;
            if (start.bytes.size() > static_cast<std::size_t>(largestVowelFileBytes))
                return fail(node, "start", printablePath(file) + ": file too large (" +
                                               std::to_string(start.bytes.size()) + " bytes, at most " +
                                               std::to_string(largestVowelFileBytes) + ")");
            if (!readVowelFile(data, start.bytes.size(), contents, why))
                return fail(node, "start", why.rfind(file, 0) == 0 ? why : printablePath(file) + ": " + why);
        }
        start.sha256 = sha256Hex(start.bytes);
        if (start.sha256.empty())
            return fail(node, "start", printablePath(file) + ": the crypto library gives no SHA-256 digest");
        // Grows in step with the values of the start column, so that both hold the files in the
        // same order.
        e.startFiles.push_back(std::move(start));
        return true;
    }

    // One value, checked as its dialog checks it.
    bool checkValue(const ParameterInfo& p, const toml::node& node, const std::string& key, double number,
                    std::string& text)
    {
        // The number is written out first and that text is what gets checked, so the value
        // accepted is exactly the one kept. Text is set even when the check fails.
        text = tsvNumber(number);
        double value = 0.0;
        std::string message;
        if (!readParameterValue(p, text, value, message))
            return fail(node, key, message);
        return true;
    }

    // Integers and floats both come out as double, so 2 and 2.0 are the same value from here on.
    // Other types are refused, and so are inf and nan, which TOML permits.
    static bool numberOf(const toml::node& node, double& value)
    {
        if (const auto* i = node.as_integer()) {
            value = static_cast<double>(i->get());
            return true;
        }
        if (const auto* f = node.as_floating_point()) {
            value = f->get();
            return std::isfinite(value);
        }
        return false;
    }

    bool readValue(const toml::node& node, const std::string& key, std::string& text)
    {
        const ParameterInfo* p = parameter(node, key);
        if (!p)
            return false;
        double number = 0.0;
        if (!numberOf(node, number))
            return fail(node, key, "expected a number");
        return checkValue(*p, node, key, number, text);
    }

    // chanceOfNewAgent = { times = 2, of = "chanceOfDying" }: every value
    // the source takes, times the factor; or { of = "chanceOfDying", values =
    // [...] }: one value for each of the source's, in their order (pairs).
    // Either way checked as its dialog checks it.
    bool readTie(const std::string& name, const toml::node& node)
    {
        const std::string key = "tie." + name;
        const ParameterInfo* p = parameter(node, key);
        if (!p)
            return false;
        const auto* table = node.as_table();
        const auto* times = table ? table->get("times") : nullptr;
        const auto* list = table ? table->get("values") : nullptr;
        const auto* of = table ? table->get("of") : nullptr;
        double factor = 0.0;
        // With exactly two keys, one of them "of", and times or values present, neither both
        // together nor a stray third key can pass. The test also stores the factor through
        // numberOf; with a list it stays 0.
        if (!table || !of || !of->as_string() || table->size() != 2 || (!times && !list) ||
            (times && !numberOf(*times, factor)) || (list && !list->as_array()))
            return fail(node, key, "expected { times = NUMBER, of = \"PARAMETER\" } or { of = \"PARAMETER\", values = [...] }");
        if (std::any_of(e.varied.begin(), e.varied.end(), [&](const VariedParameter& v) { return v.name == name; }))
            return fail(node, key, "is also varied");
        const std::string source = of->as_string()->get();
        // Entries that are themselves tied are passed over, so ties never chain and a source has
        // values of its own. Start files are no numbers and cannot be a source either.
        const auto found = std::find_if(e.varied.begin(), e.varied.end(), [&](const VariedParameter& v) {
            return v.name == source && v.tiedTo < 0 && !v.isFile;
        });
        if (found == e.varied.end())
            return fail(node, key, "'" + printableText(source, 60) + "' is not a parameter of [vary]");
        VariedParameter tied = name == foundersInfo.name ? founders({}) : VariedParameter{name, snakeCase(name), {}};
        // An index stays valid while the list grows, because entries are only appended; an
        // iterator or pointer might not.
        tied.tiedTo = static_cast<int>(found - e.varied.begin());
        tied.factor = factor;
        // Values are paired by position: a source with 0.1 and 0.2 and values = [5, 9] give 0.1
        // with 5 and 0.2 with 9. Unlike in [vary], a value may occur twice, since the source still
        // tells the runs apart.
        if (list) {
            const toml::array& items = *list->as_array();
            if (items.size() != found->values.size())
                return fail(*list, key, "expected " + std::to_string(found->values.size()) + " values, one for each value of " +
                                            source);
            for (const auto& item : items) {
                double number = 0.0;
                if (!numberOf(item, number))
                    return fail(item, key, "expected a number");
                std::string checked;
                if (!checkValue(*p, item, key, number, checked))
                    return false;
                tied.values.push_back(checked);
            }
        } else {
            // The products are checked here so that a bad one is refused before anything runs, but
            // they are not stored. The empty list of values is how readFounders tells a factor
            // from a list.
            for (const std::string& text : found->values) {
                double value = 0.0;
                readTsvNumber(text, value);
                std::string checked;
                if (!checkValue(*p, node, key, tiedValue(factor, value), checked))
                    return false;
            }
        }
        e.varied.push_back(tied);
        return true;
    }

    // Gathers the numbers from a list or a range first, then checks them all in the same loop.
    // Values is appended to, in the order written.
    bool readValues(const toml::node& node, const std::string& key, std::vector<std::string>& values)
    {
        const ParameterInfo* p = parameter(node, key);
        if (!p)
            return false;
        std::vector<double> numbers;
        if (const auto* list = node.as_array()) {
            for (const auto& item : *list) {
                double number = 0.0;
                if (!numberOf(item, number))
                    return fail(item, key, "expected a number");
                numbers.push_back(number);
            }
        } else if (const auto* range = node.as_table()) {
            double from = 0.0, to = 0.0, step = 0.0;
            for (const auto& [k, v] : *range)
                if (k.str() != "from" && k.str() != "to" && k.str() != "step")
                    return fail(v, key, "a range has only from, to and step");
            const auto* fromNode = range->get("from");
            const auto* toNode = range->get("to");
            const auto* stepNode = range->get("step");
            if (!fromNode || !toNode || !stepNode)
                return fail(node, key, "a range needs from, to and step");
            if (!numberOf(*fromNode, from) || !numberOf(*toNode, to) || !numberOf(*stepNode, step))
                return fail(node, key, "from, to and step must be numbers");
            // Zero would divide by zero below, and a negative step would never reach "to", as
            // ranges only run upwards.
            if (!(step > 0.0))
                return fail(*stepNode, key, "step must be above 0");
            if (to < from)
                return fail(node, key, "no values: 'to' is below 'from'");
            // Adding the tolerance before rounding down turns a quotient such as 2.9999999999 into
            // 3 steps, which is four values with "from" itself. An end that falls on no step is
            // left out: 0 to 1 by 0.3 stops at 0.9.
            const double steps = std::floor((to - from) / step + rangeTolerance);
            // Compared as a double, before the cast below, since a huge quotient would not fit an
            // integer. 999999 steps are the most allowed, which gives 1000000 values.
            if (steps >= static_cast<double>(mostRuns))
                return fail(node, key, "more than " + std::to_string(mostRuns) + " values");
            // Each value is computed from k afresh, so that rounding errors do not add up along
            // the range.
            for (long long k = 0; k <= static_cast<long long>(steps); ++k) {
                // Twelve significant digits drop the rounding of from + k * step
                // (0.30000000000000004 becomes 0.3).
                const double raw = from + static_cast<double>(k) * step;
                double value = 0.0;
                parseNumberField(formatGeneral(raw, 12), value);
                numbers.push_back(value);
            }
        } else {
            return fail(node, key, "expected a list of values or a range {from, to, step}");
        }
        // Only an empty list gets here without numbers; a range holds at least "from".
        if (numbers.empty())
            return fail(node, key, "no values: the grid is empty");
        // A range may give up to mostRuns values: the ones seen are looked
        // up in a set, not in the list.
        std::set<std::string> seen;
        for (double number : numbers) {
            std::string text;
            if (!checkValue(*p, node, key, number, text))
                return false;
            // Compared as text after formatting, so 1 and 1.0 in one list count as the same value,
            // which would otherwise play the same runs twice.
            if (!seen.insert(text).second)
                return fail(node, key, "value " + text + " is listed twice");
            values.push_back(text);
        }
        return true;
    }

public:
    // Empty until a read fails, then the one message that parseExperiment passes on.
    std::string error;

private:
    const std::string& path;
    Experiment& e;
};

}  // namespace

bool parseExperiment(const std::string& path, const std::string& text, Experiment& experiment,
                     std::string& error)
{
    Experiment e;
    e.path = path;
    e.text = text;
    toml::table root;
    // A syntax error arrives as an exception and is put in the same path, line and reason form
    // that the reader's own messages have.
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& failure) {
        error = path + ":" + std::to_string(failure.source().begin.line) + ": " +
                std::string(failure.description());
        return false;
    }
    Reader reader(path, e);
    if (!reader.read(root)) {
        error = reader.error;
        return false;
    }
    experiment = std::move(e);
    return true;
}

// The path serves twice: to read the text, and later as the base from which relative start files
// are found.
bool loadExperiment(const std::string& path, Experiment& experiment, std::string& error)
{
    std::string text;
    if (!readRegularFile(path, text, error, largestExperimentBytes))
        return false;
    return parseExperiment(path, text, experiment, error);
}
