#pragma once

#include <chrono>
#include <cstdint>

#include "model/VowelSystem.h"

class CVornixDoc;

// The vowel system of one document's population as a front end shows it:
// every plot, table and status line of the document reads this one
// measurement. Measuring a large population takes tens of milliseconds, many
// times a game, so while the games go on it is measured again only when the
// population has changed and measuring has taken no more than a share of the
// time since the last measurement; in between, the last one is shown.
// Measuring reads the document only: the games are played exactly as
// without it.
class LatestMeasurement {
public:
    using Clock = std::chrono::steady_clock;

    explicit LatestMeasurement(double timeShare = 0.05,
                               Clock::duration shortestInterval = std::chrono::milliseconds(15));

    // The measurement, made again first when the population changed since
    // and it is due at now.
    const VowelSystemMeasurement& get(const CVornixDoc& doc, Clock::time_point now);
    // The measurement of the population as it is, whatever the time (an
    // export, a refresh the user asked for).
    const VowelSystemMeasurement& fresh(const CVornixDoc& doc);
    // Whether the population (or a parameter the grouping reads) changed
    // since the measurement was made, or none was made yet.
    bool outOfDate(const CVornixDoc& doc) const;
    // How long from now until a measurement may be made again: zero when it
    // may be now.
    Clock::duration untilDue(Clock::time_point now) const;
    // Measurements made, for a test that counts them.
    long long count() const { return made; }

private:
    void measure(const CVornixDoc& doc, Clock::time_point now);

    double timeShare;
    Clock::duration shortestInterval;
    VowelSystemMeasurement current;
    std::uint64_t stamp = 0;
    bool measured = false;
    Clock::time_point lastMeasured{};
    Clock::duration lastCost{};
    long long made = 0;
};

// A digest of what the vowel system is measured from: the games played, the
// agents, their vowels' formants and the parameters the grouping reads. Two
// populations that measure differently have different stamps (as far as a
// 64-bit digest tells them apart).
std::uint64_t measurementStamp(const CVornixDoc& doc);
