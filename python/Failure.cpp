/*
 * Sorts the core's failure texts into Python exceptions by their wording alone, so a changed
 * message can change the exception type; callers must hold the GIL.
 */
#include "python/Failure.h"

#include <cstring>

#include "document/VowelFile.h"
#include "io/FileReplacement.h"

namespace py = pybind11;

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

py::object text(const std::string& message)
{
    PyObject* decoded =
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
    if (!decoded)
        throw py::error_already_set();
    // The decoder hands over a new reference, which the object takes without counting it again.
    return py::reinterpret_steal<py::object>(decoded);
}

}  // namespace

void throwWithText(PyObject* type, const std::string& message)
{
    PyErr_SetObject(type, text(message).ptr());
    throw py::error_already_set();
}

void throwFailure(const std::string& message)
{
    if (endsWith(message, unexpectedFileFormatMessage) || endsWith(message, "cannot contain a NUL byte") ||
        message.find(": too large (") != std::string::npos || message.find("file too large (") != std::string::npos ||
        message.rfind("Cannot save ", 0) == 0)
        throwWithText(PyExc_ValueError, message);
    // Recovers errno from the message's ending: on Linux "x: No such file or directory" matches at
    // 2. The lowest matching number wins.
    for (int number = 1; number < 134; ++number)
        if (endsWith(message, std::string(": ") + std::strerror(number))) {
            // OSError built from (number, text) picks its subclass by the number, so 2 raises
            // FileNotFoundError.
            PyErr_SetObject(PyExc_OSError, py::make_tuple(number, text(message)).ptr());
            throw py::error_already_set();
        }
    // No number was recognised, so errno stays None.
    throwWithText(PyExc_OSError, message);
}

void throwReadFailure(const std::string& path, const std::string& message)
{
    // The path goes in front because throwFailure matches the message's end.
    if (message == unexpectedFileFormatMessage)
        throwFailure(printablePath(path) + ": " + message);
    throwFailure(message);
}
