/*
 * Finds a parameter's kind and limits by name and reads its value from text into a double within
 * those limits.
 */
#pragma once
// Stand-in until the shared parameter table lands.
#include <string>
#include <string_view>
#include "document/FieldParser.h"
enum class ParameterKind { Integer, Number };
struct ParameterInfo { const char* name; ParameterKind kind; double lowest; double highest; };
// A linear search with an exact, case-sensitive match. The result points into the static table, so
// it stays valid for the rest of the program; an unknown name gives nullptr, which the caller has
// to test.
inline const ParameterInfo* findParameter(std::string_view name)
{
    static const ParameterInfo table[] = {
        {"stepSizeYoung", ParameterKind::Number, 0, 1}, {"stepSizeOld", ParameterKind::Number, 0, 1},
        {"speedOfAging", ParameterKind::Number, 0, 1}, {"chanceOfDying", ParameterKind::Number, 0, 1},
        {"chanceOfNewAgent", ParameterKind::Number, 0, 1}, {"lambda", ParameterKind::Number, 0, 1},
        {"numberOfCycles", ParameterKind::Integer, 1, 50000}, {"qualityLimit", ParameterKind::Number, 0, 1},
        {"probNewPhoneme", ParameterKind::Number, 0, 1}, {"probCleanUp", ParameterKind::Number, 0, 1},
        {"articulatorNoise", ParameterKind::Number, 0, 1}, {"formantNoise", ParameterKind::Number, 0, 1},
        {"distanceImportance", ParameterKind::Number, 0, 10}, {"distanceThreshold", ParameterKind::Number, 0, 10}};
    for (const auto& p : table)
        if (name == p.name)
            return &p;
    return nullptr;
}
// An Integer is read through a local int, so value keeps its old content when that fails;
// numberOfCycles is read between 1 and 50000 this way.
inline bool readParameterValue(const ParameterInfo& p, std::string_view text, double& value, std::string& message)
{
    if (p.kind == ParameterKind::Integer) {
        int read = 0;
        if (!readIntegerField(text, int(p.lowest), int(p.highest), read, message))
            return false;
        value = read;
        return true;
    }
    return readNumberField(text, p.lowest, p.highest, value, message);
}
