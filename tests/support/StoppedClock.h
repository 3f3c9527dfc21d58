#pragma once

// A clock for the document's history that stands still: measuring never uses
// up its share of the time, so every point that is due is measured, however
// slowly a loaded machine measures. The points are the ones the steady clock
// would give on a machine fast enough; only which of them are measured no
// longer depends on time.

#include <chrono>

#include "document/GameHistory.h"
#include "document/Nolvadoc.h"

inline GameHistory::Clock stoppedClock()
{
    return [] { return std::chrono::steady_clock::time_point{}; };
}

// Gives the document a history of its usual size and share on that clock,
// its first point taken now.
inline void keepHistoryOnAStoppedClock(CVornixDoc& doc)
{
    doc.keepHistory();
    *doc.history() = GameHistory(1000, 0.05, stoppedClock());
    doc.history()->sample(doc);
}
