// The C++ half of the Python package `nolva`: one simulation document per
// Python object, driven through the same document calls the runner makes, so
// that a script gives the runner's bytes. The package's Python half
// (nolva/__init__.py) reads the runner's tables given here into pandas and
// adds the conveniences of the language.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "document/ParameterTable.h"
#include "python/BatchModule.h"
#include "python/ModelModule.h"
#include "python/PySimulation.h"
#include "python/TableModule.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace {

// Whether the text is a value the parameter's dialog accepts; ValueError
// with the dialog's message when it is not.
void checkParameter(const std::string& name, const std::string& text, const std::string& shownName)
{
    const ParameterInfo* p = findParameter(name);
    if (!p)
        throw py::key_error("unknown parameter '" + shownName + "'");
    double value = 0.0;
    std::string message;
    if (!readParameterValue(*p, text, value, message))
        throw py::value_error(shownName + ": " + message);
}

constexpr const char* capsuleName = "nolva.simulation";

// The simulation a capsule from make_simulation holds; TypeError for any
// other object.
PySimulation& simulationIn(const py::handle& core)
{
    if (!PyCapsule_IsValid(core.ptr(), capsuleName))
        throw py::type_error("not a simulation of this module");
    return *static_cast<PySimulation*>(PyCapsule_GetPointer(core.ptr(), capsuleName));
}

py::list parameterRows()
{
    py::list rows;
    for (const ParameterInfo& p : parameterTable()) {
        py::dict row;
        row["name"] = p.name;
        row["label"] = p.label;
        row["kind"] = p.kind == ParameterKind::Integer ? "integer" : "number";
        row["lowest"] = p.lowest;
        row["highest"] = p.highest;
        row["stored_in_file"] = p.storedInFile;
        rows.append(row);
    }
    return rows;
}

// Binds a method of the simulation as a function of the module that takes
// the simulation's capsule first.
template <class R, class... A, class... Extra>
void defineCall(py::module_& m, const char* name, R (PySimulation::*method)(A...), const Extra&... extra)
{
    m.def(
        name,
        [method](const py::capsule& core, A... args) -> R {
            return (simulationIn(core).*method)(std::forward<A>(args)...);
        },
        py::arg("core"), extra...);
}

template <class R, class... A, class... Extra>
void defineCall(py::module_& m, const char* name, R (PySimulation::*method)(A...) const,
                const Extra&... extra)
{
    m.def(
        name,
        [method](const py::capsule& core, A... args) -> R {
            return (simulationIn(core).*method)(std::forward<A>(args)...);
        },
        py::arg("core"), extra...);
}

}  // namespace

PYBIND11_MODULE(_nolva, m)
{
    m.doc() = "The simulation core of nolva; use the package `nolva`, not this module.";
    m.attr("__version__") = NOLVA_VERSION;
    m.def("parameter_rows", &parameterRows, "Every settable parameter: name, label, kind and range.");
    m.def("check_parameter", &checkParameter, py::arg("name"), py::arg("text"), py::arg("shown_name"));

    // A simulation travels to Python as a capsule, which only this module
    // makes: a Python object that could exist without its C++ half would be
    // a crash waiting for the first call.
    m.def("make_simulation",
          [](std::optional<std::uint32_t> seed, py::object share, std::optional<std::string> openPath,
             int founders, bool asStart) {
              std::shared_ptr<Engine> engine;
              if (!share.is_none())
                  engine = simulationIn(share).sharedEngine();
              auto made = std::make_unique<PySimulation>(seed, engine, openPath, founders, asStart);
              py::capsule core(made.get(), capsuleName, [](PyObject* c) {
                  delete static_cast<PySimulation*>(PyCapsule_GetPointer(c, capsuleName));
              });
              made.release();
              return core;
          },
          py::arg("seed"), py::arg("share"), py::arg("open_path"), py::arg("agents") = CVornixDoc::newDocumentAgents,
          py::arg("as_start") = false);
    defineCall(m, "new", &PySimulation::newDocument, py::arg("agents"));
    defineCall(m, "open", &PySimulation::open, py::arg("path"));
    defineCall(m, "save", &PySimulation::save, py::arg("path"));
    defineCall(m, "dump", &PySimulation::dump, py::arg("path"));
    defineCall(m, "set_logging", &PySimulation::setLogging, py::arg("on"));
    defineCall(m, "log_to", &PySimulation::logTo, py::arg("path"));
    defineCall(m, "play", &PySimulation::play, py::arg("games"), py::arg("every"), py::arg("systems"),
               py::arg("agents"), py::arg("vowels"));
    defineCall(m, "single", &PySimulation::single);
    defineCall(m, "step", &PySimulation::step, py::arg("steps"));
    defineCall(m, "add_agents", &PySimulation::addAgents, py::arg("count"));
    defineCall(m, "start_from", &PySimulation::startFrom, py::arg("path"));
    defineCall(m, "checkpoint", &PySimulation::checkpoint, py::arg("path"));
    defineCall(m, "start_film", &PySimulation::startFilm, py::arg("path"), py::arg("every"));
    defineCall(m, "stop_film", &PySimulation::stopFilm);
    defineCall(m, "remove_agent", &PySimulation::removeAgent, py::arg("index"));
    defineCall(m, "set_parameter", &PySimulation::setParameter, py::arg("name"), py::arg("text"));
    defineCall(m, "parameter", &PySimulation::parameter, py::arg("name"));
    defineCall(m, "wav", &PySimulation::wav, py::arg("position"), py::arg("height"), py::arg("rounding"),
               py::arg("path"));
    defineCall(m, "state", &PySimulation::state);
    defineCall(m, "stats", &PySimulation::stats);
    defineCall(m, "table", &PySimulation::table, py::arg("kind"), py::arg("path"), py::arg("data_dir"),
               py::arg("world") = "upsid");
    defineCall(m, "games_played", &PySimulation::gamesPlayed);
    defineCall(m, "agent_count", &PySimulation::agentCount);
    defineCall(m, "modified", &PySimulation::modified);
    defineCall(m, "path", &PySimulation::path);
    defineTableCalls(m);
    defineBatchCalls(m);
    defineModelCalls(m);
}
