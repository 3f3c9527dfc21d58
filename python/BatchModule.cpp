// Batch runs for Python on the sweep's own code: the experiment is read,
// enumerated and kept in a results directory exactly as nolva-sweep does it,
// and each run plays its script in a runner inside the calling process, so
// that the tables are the sweep's to the byte whoever runs the runs (a
// thread, a process of a pool, a worker of a cluster).

#include "python/BatchModule.h"

#include <pybind11/stl.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Experiment.h"
#include "cli/Runner.h"
#include "cli/SweepDirectory.h"
#include "cli/SweepTypology.h"
#include "document/TypologyTable.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "model/Simulation.h"
#include "python/Failure.h"

namespace py = pybind11;

namespace {

// Set from the calling thread to stop the runs that watch it after the game
// they are playing.
struct StopFlag {
    std::atomic<bool> stopped{false};
};

bool isCommentOrEmpty(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// A scratch directory of this process for one run's outputs.
std::string makeWorkDirectory(std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nolva-run-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = pathError(pattern, errno);
        return {};
    }
    return pattern;
}

// Plays one run's script, filled from the sweep's template with a scratch
// directory as the run's, in a runner of its own seeded as nolva-sim
// --seed seeds it; gives the run's outputs by name, or the error the runner
// reported ("line N: why"). Holds no Python object while it plays.
py::tuple playRun(const py::bytes& templateBytes, const std::string& runId, std::uint32_t seed,
                  const std::vector<std::string>& values, const std::shared_ptr<StopFlag>& stop)
{
    const std::string pattern = templateBytes;
    std::vector<std::pair<std::string, std::string>> outputs;
    std::string error;
    bool stopped = false;
    {
        py::gil_scoped_release release;
        const std::string work = makeWorkDirectory(error);
        std::string script;
        if (!work.empty() && !fillScript(pattern, runId, work, values, script))
            error = "the script template is damaged";
        if (error.empty()) {
            Simulation sim;
            sim.random.setState(seed);
            sim.log.setPath(std::string());
            Runner runner(sim, false);
            if (stop)
                runner.setStopRequest([stop] { return stop->stopped.load(); });
            std::size_t start = 0;
            long long lineNumber = 0;
            while (error.empty() && start < script.size()) {
                std::size_t end = script.find('\n', start);
                if (end == std::string::npos)
                    end = script.size();
                const std::string line = script.substr(start, end - start);
                start = end + 1;
                ++lineNumber;
                if (isCommentOrEmpty(line))
                    continue;
                if (const CommandResult failure = runner.execute(line)) {
                    stopped = *failure == Runner::stoppedMessage;
                    error = "line " + std::to_string(lineNumber) + ": " + *failure;
                }
                runner.takeWarnings();
            }
            runner.finish();
            for (const char* name : runOutputs) {
                if (!error.empty())
                    break;
                std::string text;
                if (!readRegularFile(work + "/" + name + partSuffix, text, error))
                    break;
                outputs.emplace_back(name, std::move(text));
            }
        }
        if (!work.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(work, ignored);
        }
    }
    if (stopped)
        return py::make_tuple(py::none(), py::str(Runner::stoppedMessage));
    if (!error.empty())
        return py::make_tuple(py::none(), py::bytes(error));
    py::dict tables;
    for (const auto& [name, text] : outputs)
        tables[py::str(name)] = py::bytes(text);
    return py::make_tuple(tables, py::none());
}

// A results directory as the sweep keeps it, held by this process (its
// lock) until closed.
class BatchDirectory {
public:
    // The experiment is the file at experimentPath, or the text given,
    // which experimentPath then only names in messages.
    BatchDirectory(const std::string& path, const std::string& experimentPath, const std::optional<std::string>& text,
                   const std::string& version)
        : dir(std::make_unique<SweepDirectory>(path))
    {
        Experiment experiment;
        std::string error;
        if (!text && !readRegularFile(experimentPath, experiment.text, error, largestExperimentBytes))
            throwFailure(error);
        if (!parseExperiment(experimentPath, text ? *text : experiment.text, experiment, error))
            throwWithText(PyExc_ValueError, error);
        if (!dir->lock(error))
            throwFailure(error);
        if (!dir->prepare(experiment, version, error)) {
            // A directory of another experiment is the caller's mistake, not
            // the system's refusal; the sweep's advice names its option.
            const std::string advice = "; choose another directory with -o";
            const std::size_t at = error.rfind(advice);
            if (at == std::string::npos || at + advice.size() != error.size())
                throwFailure(error);
            throwWithText(PyExc_ValueError, error.substr(0, at) + "; choose another directory=");
        }
        if (!dir->readRuns(list, error))
            throwFailure(error);
        if (!readText(path + "/script-template.txt", pattern))
            throwFailure(pathError(path + "/script-template.txt", errno));
    }

    py::bytes scriptTemplate() const { return py::bytes(pattern); }
    std::string experiment() const { return list.experiment; }
    std::vector<std::string> columns() const { return list.columns; }

    // Every run as (run_id, seed, values), in the experiment's order.
    py::list runs() const
    {
        py::list all;
        for (const RunEntry& run : list.runs)
            all.append(py::make_tuple(run.id, run.seed, run.values));
        return all;
    }

    bool finished(const std::string& id) const { return open().isFinished(id); }

    // Keeps a run's outputs as the sweep keeps those of a nolva-sim that
    // ended well: each under its temporary name, then all renamed, final.tsv
    // last, so that nothing looks finished before everything is there.
    void keep(const std::string& id, const py::dict& outputs) const
    {
        const RunEntry& run = entry(id);
        const std::string rd = open().runDir(id);
        std::string error;
        if (::mkdir(rd.c_str(), 0755) != 0 && errno != EEXIST)
            throwFailure(pathError(rd, errno));
        std::string script;
        if (!fillScript(pattern, run.id, rd, run.values, script) ||
            !replaceFileContents(rd + "/script.txt", script, error))
            throwFailure(error.empty() ? "the script template is damaged" : error);
        for (const char* name : runOutputs) {
            if (!outputs.contains(name))
                throw py::value_error(std::string("run ") + id + ": no " + name);
            const std::string text = py::bytes(outputs[name]);
            if (!replaceFileContents(rd + "/" + name + partSuffix, text, error))
                throwFailure(error);
        }
        StartedRun started;
        started.run = &run;
        if (!open().finish(started, 0, false))
            throwFailure("run " + id + ": its tables could not be kept in " + printablePath(rd));
    }

    // A run that failed, recorded where the sweep records failures.
    void fail(const std::string& id, const std::string& why) const
    {
        const RunEntry& run = entry(id);
        const std::string rd = open().runDir(id);
        if (::mkdir(rd.c_str(), 0755) != 0 && errno != EEXIST)
            throwFailure(pathError(rd, errno));
        open().recordFailure(run, why);
    }

    // Merges the finished runs' tables, and sets them beside the world's
    // languages as the sweep does with every merge; gives (finished,
    // failures, missing, short runs, why typology.tsv is missing or None).
    py::tuple collect(const std::string& dataDir) const
    {
        SweepDirectory::Summary summary;
        std::string error;
        if (!open().collect(list, summary, error))
            throwFailure(error);
        const std::optional<WorldInventories> world = loadWorldInventories(error, dataDir);
        std::size_t runs = 0;
        py::object typologyProblem = py::none();
        if (!world || !writeSweepTypology(open(), list, *world, runs, error))
            typologyProblem = py::str("typology.tsv not written: " + printablePath(error));
        return py::make_tuple(summary.finished, summary.failures, summary.missing, summary.shortRuns,
                              typologyProblem);
    }

    // Lets other processes work in the directory again.
    void close() { dir.reset(); }

private:
    const SweepDirectory& open() const
    {
        if (!dir)
            throw std::runtime_error("the results directory is closed");
        return *dir;
    }
    const RunEntry& entry(const std::string& id) const
    {
        for (const RunEntry& run : list.runs)
            if (run.id == id)
                return run;
        throw py::key_error("no run '" + id + "'");
    }

    std::unique_ptr<SweepDirectory> dir;
    RunList list;
    std::string pattern;
};

}  // namespace

void defineBatchCalls(py::module_& m)
{
    py::class_<StopFlag, std::shared_ptr<StopFlag>>(m, "StopFlag", "Stops the runs that watch it.")
        .def(py::init<>())
        .def("stop", [](StopFlag& f) { f.stopped = true; });
    m.def("play_run", &playRun, py::arg("template"), py::arg("run_id"), py::arg("seed"), py::arg("values"),
          py::arg("stop") = nullptr);
    m.attr("RUN_OUTPUTS") = [] {
        py::list names;
        for (const char* name : runOutputs)
            names.append(name);
        return names;
    }();
    py::class_<BatchDirectory>(m, "BatchDirectory", "A sweep's results directory, held by this process.")
        .def(py::init<const std::string&, const std::string&, const std::optional<std::string>&, const std::string&>(),
             py::arg("path"), py::arg("experiment_path"), py::arg("text"), py::arg("version"))
        .def_property_readonly("template", &BatchDirectory::scriptTemplate)
        .def_property_readonly("experiment", &BatchDirectory::experiment)
        .def_property_readonly("columns", &BatchDirectory::columns)
        .def("runs", &BatchDirectory::runs)
        .def("finished", &BatchDirectory::finished, py::arg("run_id"))
        .def("keep", &BatchDirectory::keep, py::arg("run_id"), py::arg("outputs"))
        .def("fail", &BatchDirectory::fail, py::arg("run_id"), py::arg("why"))
        .def("collect", &BatchDirectory::collect, py::arg("data_dir"))
        .def("close", &BatchDirectory::close);
}
