/*
 * Checks values against ranges and keeps a text about the first one that falls outside. The checks
 * of a parameter set and of a vowel break down into single-field checks, which all report through
 * found. Where a value belongs is set beforehand with atAgent and atVowel and holds for the checks
 * that follow. A failed check does not stop the later ones, so the result can be asked for once at
 * the end.
 */
#include "document/PlausibleValues.h"

#include <climits>

#include "document/FieldParser.h"
#include "document/ParameterTable.h"
#include "document/VowelFile.h"

namespace {

// With 17 significant digits two different doubles stay distinguishable, so a value just past a
// bound does not read like the bound itself.
std::string shown(double value)
{
    return formatGeneral(value, 17);
}

// The integer parameters without a row: the vowel-system file stores two of
// them in 16 bits, and nothing else sets any.
constexpr struct {
    const char* name;
    int Parameters::*member;
} unlistedIntegers[] = {
    {"cleanUpMinUses", &Parameters::cleanUpMinUses},
    {"randomPhonemeTrials", &Parameters::randomPhonemeTrials},
    {"imitationMaxPasses", &Parameters::imitationMaxPasses},
};

}  // namespace

void PlausibleValues::found(const char* name, const std::string& value, const std::string& expected)
{
    // Later problems are dropped, so the text keeps naming the earliest.
    if (!problem.empty())
        return;
    std::string where;
    // The vowel is named only along with an agent: agent 3 and vowel 0 give "agent 3, vowel 0: ",
    // while agent -1 gives no prefix.
    if (agent >= 0)
        where = "agent " + std::to_string(agent) + (vowel >= 0 ? ", vowel " + std::to_string(vowel) : "") + ": ";
    problem = "impossible value: " + where + name + " is " + value + " (" + expected + ")";
}

void PlausibleValues::integer(const char* name, long long value, long long lowest, long long highest)
{
    if (value < lowest || value > highest)
        found(name, std::to_string(value), std::to_string(lowest) + " to " + std::to_string(highest));
}

void PlausibleValues::number(const char* name, double value, double lowest, double highest)
{
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // reported too.
    if (!(value >= lowest && value <= highest))
        found(name, shown(value), shown(lowest) + " to " + shown(highest));
}

void PlausibleValues::parameters(const Parameters& set)
{
    // This picks lambda, numberOfCycles and the two distance parameters. The integer row is
    // checked as a double as well, so a numberOfCycles of 0 fails against its lowest value of 1.
    for (const ParameterInfo& row : parameterTable())
        if (!row.storedInFile)
            number(row.name, row.get(set), row.lowest, row.highest);
    for (const auto& unlisted : unlistedIntegers)
        integer(unlisted.name, set.*unlisted.member, 0, largestStoredCount);
}

void PlausibleValues::phoneme(const Phoneme& p)
{
    integer("useCount", p.useCount, 0, INT_MAX);
    integer("successCount", p.successCount, 0, INT_MAX);
    flag("usedFlag", p.usedFlag);
    flag("newFlag", p.newFlag);
}
