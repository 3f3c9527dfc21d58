/*
 * Keeps one measurement and decides when to replace it. A digest of the document tells whether the
 * population changed, and the cost of the last measurement tells how long to wait before the next.
 * get() needs both conditions, fresh() only the change, and both go through measure(), which
 * renews the result, its stamp, its cost and its time together. Callers receive a reference to the
 * one stored result, so a later measurement overwrites what they hold.
 */
#include "document/LatestMeasurement.h"

#include <algorithm>
#include <bit>

#include "document/Nolvadoc.h"

namespace {

// FNV-1a over 64-bit words: the stamp only tells populations apart, it is
// never written anywhere.
class Digest {
public:
    void add(std::uint64_t word)
    {
        // Takes the bytes from the lowest up by shifting, so the digest does not depend on the
        // machine's byte order.
        for (int byte = 0; byte < 8; ++byte) {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }
    // Digests the bit pattern: 0.0 and -0.0 count as different, and a NaN matches itself when its
    // bits are the same.
    void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
    std::uint64_t result() const { return value; }

private:
    std::uint64_t value = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t measurementStamp(const CVornixDoc& doc)
{
    Digest d;
    d.add(static_cast<std::uint64_t>(doc.gamesPlayed));
    d.add(doc.averageSuccess);
    const Parameters& params = doc.simulation().params;
    d.add(params.lambda);
    d.add(params.formantNoise);
    const Population& population = doc.population();
    // Each count goes in before its elements, so that the boundaries matter: agents with 2 and 1
    // vowels differ from agents with 1 and 2.
    d.add(static_cast<std::uint64_t>(population.getCount()));
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        d.add(static_cast<std::uint64_t>(agent.formants.getCount()));
        for (int j = 0; j < agent.formants.getCount(); ++j) {
            const FormantVector& f = agent.formants.at(j);
            d.add(f.F1);
            d.add(f.F2);
            d.add(f.F3);
            d.add(f.F4);
        }
        // The articulations and success ratios are part of what the
        // categories show.
        d.add(static_cast<std::uint64_t>(agent.phonemeCount()));
        for (int j = 0; j < agent.phonemeCount(); ++j) {
            const Phoneme& p = agent.phonemes.at(j);
            d.add(p.position);
            d.add(p.height);
            d.add(p.rounding);
            d.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.useCount)));
            d.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.successCount)));
        }
    }
    return d.result();
}

// A share that is zero, negative or NaN becomes 0.05, because untilDue() divides by it.
LatestMeasurement::LatestMeasurement(double timeShare, Clock::duration shortestInterval)
    : timeShare(timeShare > 0.0 ? timeShare : 0.05), shortestInterval(shortestInterval)
{
}

const VowelSystemMeasurement& LatestMeasurement::get(const CVornixDoc& doc, Clock::time_point now)
{
    // The time is checked first because it costs next to nothing, while the stamp walks through
    // every vowel.
    if (untilDue(now) == Clock::duration::zero() && outOfDate(doc))
        measure(doc, now);
    return current;
}

const VowelSystemMeasurement& LatestMeasurement::fresh(const CVornixDoc& doc)
{
    if (outOfDate(doc))
        measure(doc, Clock::now());
    return current;
}

bool LatestMeasurement::outOfDate(const CVornixDoc& doc) const
{
    return !measured || measurementStamp(doc) != stamp;
}

// With a share of 0.05, a measurement that took 10 ms is due again after 200 ms; one of 0.5 ms
// would give 10 ms, which the default shortest interval raises to 15 ms.
LatestMeasurement::Clock::duration LatestMeasurement::untilDue(Clock::time_point now) const
{
    if (!measured)
        return Clock::duration::zero();
    // A measurement that took c may come again after c / share: measuring
    // then takes at most that share of the time.
    const auto wait = std::max(shortestInterval, std::chrono::duration_cast<Clock::duration>(lastCost / timeShare));
    const auto since = now - lastMeasured;
    return since >= wait ? Clock::duration::zero() : wait - since;
}

void LatestMeasurement::measure(const CVornixDoc& doc, Clock::time_point now)
{
    const auto started = Clock::now();
    current = doc.measure();
    stamp = measurementStamp(doc);
    measured = true;
    lastCost = Clock::now() - started;
    // The wait counts from the start of measuring, or from the caller's now if that is later; an
    // older now would shorten it.
    lastMeasured = std::max(now, started);
    ++made;
}
