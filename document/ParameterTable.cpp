/*
 * Keeps the one constant table of adjustable parameters and does the work that depends on it:
 * finding a row by name or by member, converting between text and value, and listing a whole set.
 * A double carries the value of either kind between these steps. Text goes through
 * readParameterValue, which checks it, and then through put, which stores it by the row's member
 * pointer; get and formatParameterValue lead the other way. The table never changes, so lookups
 * need no setup and no order of calls.
 */
#include "document/ParameterTable.h"

#include <cstdlib>

#include "document/FieldParser.h"
#include "io/Tsv.h"

namespace {

constexpr ParameterInfo numberRow(const char* name, const char* label, double lowest,
                                  double highest, bool marksModified, bool storedInFile,
                                  double Parameters::*member)
{
    // The initialisers follow the order of the fields in ParameterInfo, where the integer member
    // comes before the number member. The null therefore stands first here and last in integerRow;
    // get and put rely on the kind and the set pointer agreeing.
    return {name,          label,        ParameterKind::Number, lowest, highest,
            marksModified, storedInFile, nullptr,               member};
}

constexpr ParameterInfo integerRow(const char* name, const char* label, int lowest, int highest,
                                   bool marksModified, bool storedInFile,
                                   int Parameters::*member)
{
    // Widening an int bound to double is exact, so readParameterValue can cast it back without
    // loss.
    return {name,          label,        ParameterKind::Integer, double(lowest), double(highest),
            marksModified, storedInFile, member,                 nullptr};
}

constexpr bool marks = true;   // OK in its dialog marks the document modified
constexpr bool leaves = false;  // ... leaves the document as it was
constexpr bool stored = true;
constexpr bool notStored = false;

// clang-format off
constexpr ParameterInfo rows[] = {
    numberRow("stepSizeYoung", "Stepsize young agent:", 0, 1, marks, stored, &Parameters::stepSizeYoung),
    numberRow("stepSizeOld", "Stepsize of old agent:", 0, 1, marks, stored, &Parameters::stepSizeOld),
    numberRow("speedOfAging", "Speed of aging:", 0, 1, marks, stored, &Parameters::speedOfAging),
    numberRow("chanceOfDying", "Chance of dying:", 0, 1, marks, stored, &Parameters::chanceOfDying),
    numberRow("chanceOfNewAgent", "Chance of new agent:", 0, 1, marks, stored, &Parameters::chanceOfNewAgent),
    numberRow("lambda", "Lambda:", 0, 1, marks, notStored, &Parameters::lambda),
    integerRow("numberOfCycles", "Number of cycles", 1, 50000, marks, notStored, &Parameters::numberOfCycles),
    numberRow("qualityLimit", "Quality limit", 0, 1, marks, stored, &Parameters::qualityLimit),
    numberRow("probNewPhoneme", "Probability of new phoneme", 0, 1, marks, stored, &Parameters::probNewPhoneme),
    numberRow("probCleanUp", "Probability of cleaning up", 0, 1, marks, stored, &Parameters::probCleanUp),
    numberRow("articulatorNoise", "Articulator noise", 0, 1, marks, stored, &Parameters::articulatorNoise),
    numberRow("formantNoise", "Formant noise", 0, 1, marks, stored, &Parameters::formantNoise),
    // The distance parameters travel in no file, so their dialog leaves the
    // document unmodified.
    numberRow("distanceImportance", "Importance of distance:", 0, 10, leaves, notStored, &Parameters::distanceImportance),
    numberRow("distanceThreshold", "Distance threshold:", 0, 10, leaves, notStored, &Parameters::distanceThreshold),
};
// clang-format on

template <class Member>
const ParameterInfo& rowOf(Member member, Member ParameterInfo::*field)
{
    // Compares member pointers, not values. A row of the other kind holds null in this field,
    // which never equals a pointer to a real member, so such rows are passed over.
    for (const ParameterInfo& row : rows)
        if (row.*field == member)
            return row;
    // A dialog field bound to a member without a row is a programming error
    // that the first opening of that dialog shows.
    std::abort();
}

}  // namespace

double ParameterInfo::get(const Parameters& set) const
{
    // The kind picks the pointer to follow; the other one is null and must not be used.
    return kind == ParameterKind::Integer ? double(set.*integer) : set.*number;
}

void ParameterInfo::put(Parameters& set, double value) const
{
    // The cast drops any fraction (2.9 would be stored as 2) and no range is checked here, so the
    // value has to come from readParameterValue first.
    if (kind == ParameterKind::Integer)
        set.*integer = int(value);
    else
        set.*number = value;
}

std::span<const ParameterInfo> parameterTable()
{
    // The span views a static array, so it and the references and pointers to its rows stay valid
    // for the whole run.
    return rows;
}

const ParameterInfo* findParameter(std::string_view name)
{
    // The comparison is exact and case-sensitive: "lambda" finds its row, "Lambda" gives null.
    for (const ParameterInfo& row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

const ParameterInfo& parameterFor(double Parameters::*member)
{
    return rowOf(member, &ParameterInfo::number);
}

const ParameterInfo& parameterFor(int Parameters::*member)
{
    return rowOf(member, &ParameterInfo::integer);
}

bool readParameterValue(const ParameterInfo& parameter, std::string_view text, double& value,
                        std::string& message)
{
    if (parameter.kind == ParameterKind::Integer) {
        // The integer is read into a local first, so that value is written only once the text has
        // been accepted.
        int read = 0;
        if (!readIntegerField(text, int(parameter.lowest), int(parameter.highest), read, message))
            return false;
        value = read;
        return true;
    }
    return readNumberField(text, parameter.lowest, parameter.highest, value, message);
}

std::string formatParameterValue(const ParameterInfo& parameter, double value)
{
    return parameter.kind == ParameterKind::Integer ? formatIntegerField((long long)value)
                                                    : formatNumberField(value);
}

std::string parameterValueTable(const Parameters& params)
{
    std::string table = "parameter\tvalue\n";
    const auto row = [&table](const std::string& name, const std::string& value) {
        table += name + '\t' + value + '\n';
    };
    // Integers are printed through long long to appear without a decimal part: a numberOfCycles of
    // 50000 gives "50000".
    for (const ParameterInfo& p : parameterTable())
        row(p.name, p.kind == ParameterKind::Integer ? std::to_string(static_cast<long long>(p.get(params)))
                                                     : tsvNumber(p.get(params)));
    // The loop cannot reach these members because they have no row; another member without a row
    // would need its own line here to be listed.
    row("cleanUpMinUses", std::to_string(params.cleanUpMinUses));
    row("randomPhonemeTrials", std::to_string(params.randomPhonemeTrials));
    row("reservedRate", tsvNumber(params.reservedRate));
    row("imitationMaxPasses", std::to_string(params.imitationMaxPasses));
    return table;
}
