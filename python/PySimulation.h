#pragma once

// A simulation document for Python: the document calls the runner makes,
// with the checks and the releasing of the interpreter that Python needs.
// The module's functions (NolvaModule.cpp) hand these to Python.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "document/FieldParser.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/ParameterTable.h"
#include "document/TypologyTable.h"
#include "document/VowelFile.h"
#include "io/FileReplacement.h"
#include "io/GameLog.h"
#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "model/Typology.h"
#include "model/VowelSymbol.h"
#include "python/Failure.h"
#include "python/PyFilm.h"
#include "sound/WavFile.h"

namespace py = pybind11;


// A count or an index as Python gives it, of any size: false when it lies
// beyond long long, with the side it lies on in `above`.
inline bool toLongLong(const py::int_& number, long long& value, bool& above)
{
    int overflow = 0;
    value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    above = overflow > 0;
    return overflow == 0;
}

// A count of games or steps for one call, from 0 to what a counter of games
// holds; ValueError beyond.
inline long long countArgument(const py::int_& number, const char* what)
{
    long long value = 0;
    bool above = false;
    if (!toLongLong(number, value, above) && above)
        throw py::value_error(std::string("the number of ") + what + " cannot be more than " +
                              std::to_string(LLONG_MAX));
    if (value < 0)
        throw py::value_error(std::string("the number of ") + what + " cannot be negative");
    return value;
}

// The simulation a Python Simulation plays in: parameters, random generator,
// counters, pulse countdown and game log. Python Simulations that share one
// share all of that, as the documents of the windowed program do, and only
// one of them plays at a time.
struct Engine {
    Engine()
    {
        // No log file until one is asked for (the runner's default file in
        // the temporary folder would be emptied by every new document).
        sim.log.setPath(std::string());
        sim.log.setLossListener([this](const std::string& reason) {
            if (lostReason.empty())
                lostReason = reason;
        });
    }
    Simulation sim;
    std::atomic<bool> busy{false};
    // Why the first game log line since the last look was dropped.
    std::string lostReason;
};

// What the runner's traces would write during a play, kept as text: the
// measurement's row every `every` games (`trace`), and when asked the
// categories (`trace-systems`), the agents and the vowels of the same
// moment, each row led by the games played.
struct PlayRecord {
    PlayRecord(long long every, bool systems, bool agents, bool vowels)
        : every(every), systems(systems), agents(agents), vowels(vowels)
    {
        trace = measurementHeader() + '\n';
        categories = "games\t" + categoryHeader() + '\n';
        agentTable = "games\t" + agentHeader() + '\n';
        vowelTable = "games\t" + vowelHeader() + '\n';
    }

    void afterGame(CVornixDoc& doc)
    {
        if (++since < every)
            return;
        since = 0;
        const VowelSystemMeasurement m = doc.measure();
        trace += measurementRow(m) + '\n';
        doc.measurementWritten();
        const std::string games = std::to_string(doc.gamesPlayed) + '\t';
        if (systems)
            categories += categoryRows(m, games);
        if (agents)
            agentTable += agentRows(doc.population().agents(), games);
        if (vowels)
            vowelTable += vowelRows(doc.population().agents(), m, games);
    }

    long long every;
    bool systems, agents, vowels;
    long long since = 0;
    std::string trace, categories, agentTable, vowelTable;
};

// Python's Simulation: one document on an engine.
class PySimulation {
public:
    // A new document, or the file at openPath as the first document, as the
    // runner starts with `new` or with `open`.
    // With asStart, the file is opened as `start-from` opens it.
    PySimulation(std::optional<std::uint32_t> seed, const std::shared_ptr<Engine>& sharedEngine,
                 std::optional<std::string> openPath, int founders, bool asStart = false)
        : engine(sharedEngine ? sharedEngine : std::make_shared<Engine>())
    {
        idle();
        if (seed)
            engine->sim.random.setState(*seed);
        if (openPath && asStart)
            startFrom(*openPath);
        else if (openPath)
            open(*openPath);
        else
            newDocument(founders);
    }

    std::shared_ptr<Engine> sharedEngine() const { return engine; }

    void newDocument(int founders)
    {
        idle();
        if (founders < 0 || founders > CVornixDoc::newDocumentMostAgents)
            throw py::value_error("agents must be 0 to " + std::to_string(CVornixDoc::newDocumentMostAgents) +
                                  ", not " + std::to_string(founders));
        auto fresh = std::make_unique<CVornixDoc>(engine->sim);
        fresh->OnNewDocument(founders);
        adopt(std::move(fresh), "new()", 0);
    }

    void open(const std::string& path)
    {
        idle();
        const auto draws = drawsBeforeFile();
        auto fresh = std::make_unique<CVornixDoc>(engine->sim);
        std::string error;
        if (!fresh->OnOpenDocument(path, error))
            throwReadFailure(path, error);
        adopt(std::move(fresh), "open()", draws);
    }

    // A run's start from a checkpoint (the runner's `start-from`):
    // everything but the random generator, which goes on as it is; a
    // vowel-system file opens as open() opens it.
    void startFrom(const std::string& path)
    {
        idle();
        auto fresh = std::make_unique<CVornixDoc>(engine->sim);
        std::string error;
        const auto draws = drawsBeforeFile();
        if (!fresh->OnOpenDocument(path, error, CVornixDoc::Generator::KeepOwn))
            throwReadFailure(path, error);
        adopt(std::move(fresh), "start_from()", draws);
    }

    // Everything a run needs to go on exactly (the runner's `checkpoint`).
    void checkpoint(const std::string& path)
    {
        idle();
        std::string error;
        if (!doc->OnSaveCheckpoint(path, error))
            throwFailure(error);
    }

    void save(const std::string& path)
    {
        idle();
        std::string error;
        if (!doc->OnSaveDocument(path, error))
            throwFailure(error);
    }

    void dump(const std::string& path) const
    {
        idle();
        std::string error;
        if (!doc->writeAgentDump(path, error))
            throwFailure(error);
    }

    void setLogging(bool on)
    {
        idle();
        doc->logGames = on ? 1 : 0;
    }

    // The log starts empty at path, and every game is logged from now on.
    void logTo(const std::string& path)
    {
        idle();
        std::string error;
        if (!checkPathBytes(path, error))
            throwFailure(error);
        GameLog& log = engine->sim.log;
        log.setPath(path);
        log.restart();
        if (!log.isOpen()) {
            doc->logGames = 0;
            throwFailure(log.openError());
        }
        doc->logGames = 1;
    }

    // Plays `games` games as one batch of Games > Multiple (the runner's
    // `multiple`) with the interpreter free for other threads. Ctrl-C ends
    // the batch after the game being played; the games played stay. With
    // `every` above 0, gathers what the runner's traces started just before
    // would write meanwhile (PlayRecord); gives the games played and the
    // four tables' texts, None for those not asked.
    py::tuple play(const py::int_& count, const py::int_& everyCount, bool systems, bool agents, bool vowels)
    {
        idle();
        const long long games = countArgument(count, "games");
        PlayRecord record(countArgument(everyCount, "games between measurements"), systems, agents, vowels);
        BusyGuard guard(*engine);
        long long played = 0;
        bool interrupted = false;
        {
            py::gil_scoped_release release;
            int done = 0;
            long long seenGames = doc->gamesPlayed;
            doc->batchProgress = [&](int gamesDone, int) {
                done = gamesDone;
                film.afterGame(*doc);
                // Only a game played counts, as it does for the runner's traces.
                if (record.every > 0 && doc->gamesPlayed != seenGames) {
                    seenGames = doc->gamesPlayed;
                    record.afterGame(*doc);
                }
                if (gamesDone % checkSignalsEvery == 0 && signalled()) {
                    interrupted = true;
                    doc->stopBatch();
                }
            };
            const int cyclesBefore = engine->sim.params.numberOfCycles;
            while (played < games && !interrupted) {
                const long long batch = std::min<long long>(games - played, INT_MAX);
                engine->sim.params.numberOfCycles = static_cast<int>(batch);
                done = 0;
                doc->OnGamesMultiple();
                played += done;
            }
            engine->sim.params.numberOfCycles = cyclesBefore;
            doc->batchProgress = nullptr;
        }
        if (interrupted)
            throw py::error_already_set();
        checkLog();
        checkFilm();
        if (record.every == 0)
            return py::make_tuple(played, py::none(), py::none(), py::none(), py::none());
        const auto text = [](bool asked, const std::string& table) -> py::object {
            return asked ? py::object(py::str(table)) : py::object(py::none());
        };
        return py::make_tuple(played, py::str(record.trace), text(systems, record.categories),
                              text(agents, record.agentTable), text(vowels, record.vowelTable));
    }

    void single()
    {
        idle();
        doc->OnGamesSingle();
        film.afterGame(*doc);
        checkLog();
        checkFilm();
    }

    void step(const py::int_& count)
    {
        idle();
        const long long steps = countArgument(count, "steps");
        bool interrupted = false;
        {
            BusyGuard guard(*engine);
            doc->continuousPlay = 1;
            py::gil_scoped_release release;
            for (long long i = 1; i <= steps && !interrupted; ++i) {
                doc->continuousStep();
                film.afterGame(*doc);
                if (i % checkSignalsEvery == 0)
                    interrupted = signalled();
            }
        }
        if (interrupted)
            throw py::error_already_set();
        checkLog();
        checkFilm();
    }

    // From now on, a snapshot every `every` games and one at once (the
    // runner's `film PATH EVERY`); stopFilm ends it.
    void startFilm(const std::string& path, const py::int_& everyCount)
    {
        idle();
        const long long every = countArgument(everyCount, "games between snapshots");
        if (every < 1)
            throw py::value_error("the number of games between snapshots must be at least 1");
        if (auto refusal = film.start(path, every, *doc))
            throwFailure(*refusal);
    }

    void stopFilm()
    {
        idle();
        film.stop();
    }

    // As many as the agent commands can address, as `add-agent N` takes.
    void addAgents(const py::int_& number)
    {
        idle();
        long long count = 0;
        bool above = false;
        if (!toLongLong(number, count, above) || count < 0 || count > agentToDeleteHighest)
            throw py::value_error("the number of agents to add must be 0 to " + std::to_string(agentToDeleteHighest) +
                                  ", not " + std::string(py::str(static_cast<py::handle>(number))));
        for (long long i = 0; i < count; ++i)
            doc->OnAgentAdd();
    }

    // Any index that names no agent, however far out, is the same IndexError.
    void removeAgent(const py::int_& number)
    {
        idle();
        const int count = doc->population().getCount();
        long long index = 0;
        bool above = false;
        if (!toLongLong(number, index, above) || index < 0 || index >= count)
            throw py::index_error("no agent " + std::string(py::str(static_cast<py::handle>(number))) + " (there are " +
                                  std::to_string(count) + ", numbered from 0)");
        doc->removeAgent(static_cast<int>(index));
    }

    // A parameter by its `set` name, as its dialog reads and checks it.
    void setParameter(const std::string& name, const std::string& text)
    {
        idle();
        const ParameterInfo* p = findParameter(name);
        if (!p)
            throw py::key_error("unknown parameter '" + name + "'");
        double value = 0.0;
        std::string message;
        if (!readParameterValue(*p, text, value, message))
            throw py::value_error(message);
        p->put(engine->sim.params, value);
        if (p->marksModified)
            doc->SetModifiedFlag(true);
    }

    py::object parameter(const std::string& name) const
    {
        idle();
        const ParameterInfo* p = findParameter(name);
        if (!p)
            throw py::key_error("unknown parameter '" + name + "'");
        const double value = p->get(engine->sim.params);
        if (p->kind == ParameterKind::Integer)
            return py::int_(static_cast<long long>(value));
        return py::float_(value);
    }

    // The articulation as the runner's `wav` reads it: the three texts by the
    // rule of a dialog's number field, so that NaN and infinities are refused
    // here as there.
    void wav(const std::string& positionText, const std::string& heightText, const std::string& roundingText,
             const std::string& path)
    {
        idle();
        const std::pair<const char*, const std::string*> texts[] = {
            {"position", &positionText}, {"height", &heightText}, {"rounding", &roundingText}};
        double articulation[3];
        for (std::size_t i = 0; i < 3; ++i) {
            std::string message;
            if (!readNumberField(*texts[i].second, articulation[i], message))
                throw py::value_error(std::string(texts[i].first) + ": " + message);
        }
        std::string error;
        if (!writeVowelWav(engine->sim, path, articulation[0], articulation[1], articulation[2], error))
            throwFailure(error);
    }

    py::dict state() const
    {
        idle();
        const auto symbol = [](char code) -> py::object {
            if (code == 0)
                return py::none();
            return py::str(vowelSymbolUtf8(code));
        };
        py::dict d;
        d["agents"] = doc->population().getCount();
        d["speaker"] = doc->speakerIndex;
        d["hearer"] = doc->hearerIndex;
        d["result"] = doc->lastResult;
        d["average_success"] = doc->averageSuccess;
        d["speaker_symbol"] = symbol(doc->speakerSymbol);
        d["hearer_symbol"] = symbol(doc->hearerSymbol);
        d["speaker_phonemes"] = doc->speakerPhonemeCount;
        d["hearer_phonemes"] = doc->hearerPhonemeCount;
        d["change"] = doc->agentCountChange;
        d["games"] = doc->gamesPlayed;
        return d;
    }

    py::dict stats() const
    {
        idle();
        py::dict d;
        d["imitated"] = engine->sim.statistics.imitatedPhonemesAdded;
        d["random"] = engine->sim.statistics.randomPhonemesAdded;
        d["shifted"] = engine->sim.statistics.phonemesShifted;
        d["deleted"] = engine->sim.statistics.badPhonemesDeleted;
        d["merged"] = engine->sim.statistics.phonemesMerged;
        return d;
    }

    // One of the runner's tables as text: `measure PATH`, `systems`,
    // `agents` or `vowels`; with a path also written there, replacing the
    // file as the runner does.
    std::string table(const std::string& kind, const std::optional<std::string>& path,
                      const std::string& dataDir, const std::string& worldName) const
    {
        idle();
        std::string text;
        if (kind == "measure") {
            text = measurementHeader() + '\n' + measurementRow(doc->measure()) + '\n';
        } else if (kind == "systems") {
            text = categoryHeader() + '\n' + categoryRows(doc->measure());
        } else if (kind == "agents") {
            text = agentHeader() + '\n' + agentRows(doc->population().agents());
        } else if (kind == "params") {
            text = parameterValueTable(engine->sim.params);
        } else if (kind == "typology") {
            const std::optional<World> chosen = worldNamed(worldName);
            if (!chosen)
                throw py::value_error("world '" + worldName + "' is not one of " + worldNames());
            std::string error;
            const std::optional<WorldInventories> world = loadWorldInventories(error, dataDir, *chosen);
            if (!world)
                throwFailure(error);
            text = typologyHeader() + '\n' +
                   typologyRows(systemVowels(doc->measure()), *world, engine->sim.params.lambda);
        } else if (kind == "vowels") {
            text = vowelHeader() + '\n' + vowelRows(doc->population().agents(), doc->measure());
        } else {
            throw py::value_error("no table '" + kind + "'");
        }
        std::string error;
        if (path && !replaceFileContents(*path, text, error))
            throwFailure(error);
        return text;
    }

    long long gamesPlayed() const
    {
        idle();
        return doc->gamesPlayed;
    }

    int agentCount() const
    {
        idle();
        return doc->population().getCount();
    }

    bool modified() const
    {
        idle();
        return doc->IsModified();
    }

    // As bytes: a file's name need not be UTF-8.
    py::bytes path() const
    {
        idle();
        return py::bytes(doc->GetPathName());
    }

private:
    // Set while a simulation on this engine plays with the interpreter
    // released; nothing else may touch the engine meanwhile.
    struct BusyGuard {
        explicit BusyGuard(Engine& e) : engine(e) { engine.busy = true; }
        ~BusyGuard() { engine.busy = false; }
        Engine& engine;
    };

    // Signals reach the interpreter only between games, a few hundred games
    // apart: often enough for a prompt stop, rarely enough that taking the
    // interpreter's lock costs nothing.
    static constexpr int checkSignalsEvery = 256;

    // Called without the interpreter's lock: whether a signal handler (Ctrl-C's
    // KeyboardInterrupt) raised an exception, which is then pending.
    static bool signalled()
    {
        py::gil_scoped_acquire acquire;
        return PyErr_CheckSignals() != 0;
    }

    // Called with the interpreter held before anything reads or changes the
    // engine: another thread may be playing on it.
    void idle() const
    {
        if (engine->busy)
            throw std::runtime_error("the simulation is playing in another thread");
    }

    // A new or opened document replaces the current one; logging, which the
    // user switched on for this simulation, goes on.
    // A game log line that could not be written is an error, as in the
    // runner; the games stay played.
    void checkLog()
    {
        if (engine->lostReason.empty())
            return;
        std::string reason;
        std::swap(reason, engine->lostReason);
        throwFailure("the game log lost lines: " + reason);
    }

    // A snapshot that could not be written stops the film; the games stay.
    void checkFilm()
    {
        if (auto error = film.failure())
            throwFailure("the film stopped: " + *error);
    }

    // The random draws taken before a file replaces the document; none
    // when it is the first (nolva.open and nolva.start_from).
    std::uint64_t drawsBeforeFile() const { return doc ? engine->sim.random.drawCount() : 0; }

    // A document replaced says, as the runner does, that logging is off in
    // the new one, and that draws taken before a file opened make the run
    // another than the one nolva.open(path, seed=...) starts.
    void adopt(std::unique_ptr<CVornixDoc> fresh, const char* what = nullptr, std::uint64_t drawsBefore = 0)
    {
        const bool logging = doc && doc->logGames;
        doc = std::move(fresh);
        if (!what)
            return;
        std::string warning;
        if (drawsBefore > 0)
            warning = std::to_string(drawsBefore) + " random draws were taken before this " + what +
                      " (by the document it replaces): the run is not the one nolva." +
                      std::string(what).substr(0, std::string(what).find('(')) + "(path, seed=...) starts";
        if (logging && !doc->logGames)
            warning += (warning.empty() ? "" : "; ") + std::string("game logging is off in the document this ") +
                       what + " made, as in nolva-sim (log(path) turns it on again)";
        if (!warning.empty() && PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 2) != 0)
            throw py::error_already_set();
    }

    std::shared_ptr<Engine> engine;
    std::unique_ptr<CVornixDoc> doc;
    PlayFilm film;
};

