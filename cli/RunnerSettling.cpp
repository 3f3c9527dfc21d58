/*
 * Counts how many measurements in a row found the same vowel system, and reports the run as
 * settled once that streak fills the window. due() paces the measurements, observe() extends or
 * restarts the streak, and row() and text() only read the result.
 */
#include "cli/RunnerSettling.h"

#include <algorithm>

#include "document/MeasureTable.h"
#include "model/VowelSystem.h"

void Settling::start(long long measureEvery, int measurements, bool stopSteps)
{
    *this = Settling();
    on = true;
    every = measureEvery;
    window = measurements;
    stopWhenSettled = stopSteps;
}

bool Settling::due()
{
    // While off, the short circuit leaves since untouched.
    if (!on || ++since < every)
        return false;
    since = 0;
    return true;
}

void Settling::observe(const VowelSystemMeasurement& m)
{
    // The system: its size and its categories' symbols, in a fixed order,
    // whatever order their shares put them in.
    std::string symbols;
    for (const VowelCategory& c : m.categories)
        if (c.share >= m.share)
            symbols += c.symbol;
    std::sort(symbols.begin(), symbols.end());
    const std::string system = std::to_string(m.systemSize) + ":" + symbols;
    if (streak > 0 && system == lastSystem) {
        ++streak;
        return;
    }
    // With a window of 3, systems A, A, B leave the streak at 1, so B must be measured twice more
    // to settle.
    lastSystem = system;
    streak = 1;
    streakStart = m.games;
}

std::string Settling::header()
{
    return settlingHeader();
}

std::string Settling::row() const
{
    // NA means no measurement yet, or no step ended since the last reset.
    return std::string(settled() ? "1" : "0") + '\t' + (streak > 0 ? std::to_string(streakStart) : "NA") + '\t' +
           (lastEnd.empty() ? "NA" : lastEnd);
}

std::string Settling::text() const
{
    std::string out = "settled           ";
    out += settled() ? "yes" : "no";
    if (streak > 0)
        out += ", the same system since game " + std::to_string(streakStart) + " (" + std::to_string(streak) + " of " +
               std::to_string(window) + " measurements, every " + std::to_string(every) + " games)";
    out += '\n';
    if (!lastEnd.empty())
        out += "last step ended   " + std::string(lastEnd == "settled" ? "settled" : "with its games") + '\n';
    return out;
}
