#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/VowelSystem.h"

class CVornixDoc;

// How a document's population develops while it plays, for a chart that
// follows a run: a measurement of the vowel system every `interval` games.
// Memory stays bounded on the longest run: when more than maxSamples points
// are kept, every other one goes and the interval doubles. Measuring is also
// held to a share of the time spent playing (a large population measures
// slowly; pauses between games do not count), so that recording never slows
// play much. Recording reads the
// document only; the games are played exactly as without it.
class GameHistory {
public:
    // What the share of time is kept by: the steady clock, or, in a test, a
    // clock that only moves when the test says.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static std::chrono::steady_clock::time_point steadyNow() { return std::chrono::steady_clock::now(); }

    explicit GameHistory(std::size_t maxSamples = 1000, double timeShare = 0.05, Clock clock = steadyNow);

    // After each game: measures when a point is due.
    void gamePlayed(const CVornixDoc& doc);
    // Measures now, whatever is due (the first point, or the end of a batch).
    void sample(const CVornixDoc& doc);

    // Oldest first; the categories are not kept, only the figures.
    const std::vector<VowelSystemMeasurement>& samples() const { return points; }
    long long interval() const { return every; }

    // The points as the runner's trace writes them: a TSV header and a row
    // each.
    std::string tsv() const;

private:
    void thin();
    void shareSincePrevious(std::size_t i);

    std::size_t maxSamples;
    double timeShare;
    Clock clock;
    long long every = 1;
    std::vector<VowelSystemMeasurement> points;
    // Time between games counts as playing up to this gap.
    static constexpr std::chrono::steady_clock::duration idleGap = std::chrono::milliseconds(50);
    std::chrono::steady_clock::time_point lastGame;
    std::chrono::steady_clock::duration playing{};
    std::chrono::steady_clock::duration measuring{};
};
