#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/Parameters.h"

// Every parameter a user may change, described once: the parameter dialogs,
// the runner's `set` and the experiment files all read this table, so a name,
// a label, a kind or a range lives here and nowhere else. Adding a parameter
// means adding its member to Parameters and its row here.
//
// The parameters no dialog edits (cleanUpMinUses, randomPhonemeTrials,
// reservedRate, imitationMaxPasses) have no row: nothing may set them.

enum class ParameterKind { Integer, Number };

struct ParameterInfo {
    const char* name;   // as `set` and experiment files spell it
    const char* label;  // the label of its dialog field
    ParameterKind kind;
    // The range its dialog field accepts, inclusive at both ends.
    double lowest;
    double highest;
    // Whether OK in its dialog marks the document modified.
    bool marksModified;
    // Whether a document file stores and restores it.
    bool storedInFile;
    // The member it reads and writes: exactly one of the two is set.
    int Parameters::*integer;
    double Parameters::*number;

    // The value held in the set; an integer parameter converts exactly.
    double get(const Parameters& set) const;
    // Writes a value that readParameterValue accepted.
    void put(Parameters& set, double value) const;
};

// The rows in the order in which the parameter set lists them.
std::span<const ParameterInfo> parameterTable();

// The row named so, or null.
const ParameterInfo* findParameter(std::string_view name);

// The row of a member; every member a dialog edits has one.
const ParameterInfo& parameterFor(double Parameters::*member);
const ParameterInfo& parameterFor(int Parameters::*member);

// Reads a value text by the rules of the parameter's dialog field
// (document/FieldParser) and checks its range. On failure message holds the
// dialog's message and value is untouched.
bool readParameterValue(const ParameterInfo& parameter, std::string_view text, double& value,
                        std::string& message);

// The value as the parameter's dialog field shows it.
std::string formatParameterValue(const ParameterInfo& parameter, double value);

// Every parameter with its value as a table (parameter, value): the rows
// `set` knows, in its order, then the four that no command sets but that
// shape the run all the same. Values in their shortest exact form, so that
// `set` takes them back.
std::string parameterValueTable(const Parameters& params);

// The agent to delete is no parameter, but the runner's remove-agent reads it
// with the range of the Agent deletion dialog's field.
inline constexpr int agentToDeleteLowest = 0;
inline constexpr int agentToDeleteHighest = 5000;
