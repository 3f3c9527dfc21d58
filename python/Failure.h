#pragma once

#include <pybind11/pybind11.h>

#include <string>

// The core's failures, reported as text, as the Python exceptions a user
// expects.

// What is wrong with the data (a file that is no vowel-system file, a name
// holding a NUL byte, a file too large, a population too large to store) is
// a ValueError; what the system refused is an OSError carrying its error
// number, so that FileNotFoundError and PermissionError can be caught as
// such.
[[noreturn]] void throwFailure(const std::string& message);

// A read failure names the file even where the core's message does not.
[[noreturn]] void throwReadFailure(const std::string& path, const std::string& message);

// An exception of that type with the message, whatever its bytes: a file's
// name need not be UTF-8, and a message holding it must still reach Python
// (its other bytes shown as \xNN).
[[noreturn]] void throwWithText(PyObject* type, const std::string& message);
