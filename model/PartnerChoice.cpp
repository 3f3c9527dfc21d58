#include "model/PartnerChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/Simulation.h"

namespace {

// Candidates per block: a game sums again at most this many weights.
constexpr int blockSize = 32;

// The sums take N * N / blockSize doubles when every one of N agents has
// spoken: 6 MiB for 5000 agents, 16 MiB at this size. Larger populations
// (only births grow them that far) are served by the direct sum.
constexpr int largestPopulationWithSums = 8192;

inline int populationIndex(int candidate, int speaker)
{
    return candidate < speaker ? candidate : candidate + 1;
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

double partnerWeight(const Simulation& sim, const Agent& speaker, const Agent& other)
{
    return PartnerChoice::weight(sim, {speaker.posX, speaker.posY}, {other.posX, other.posY});
}

double PartnerChoice::weight(const Simulation& sim, const Place& speaker, const Place& other)
{
    const Parameters& params = sim.params;
    const double dx = speaker.x - other.x;
    const double dy = speaker.y - other.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double base = 1.0 / (d + params.distanceThreshold);
    // pow(x, 1) is x to the bit: pow is accurate to well within half a unit
    // in the last place, and x itself is representable. The start-up
    // distanceImportance is 1.
    if (params.distanceImportance == 1.0 && sim.cachesEnabled)
        return base;
    return std::pow(base, params.distanceImportance);
}

int choosePartnerDirectly(Simulation& sim, const Array<Agent>& population, int speaker)
{
    const int n = population.getCount();
    if (n < 2)
        return -1;
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(n - 1));
    double total = 0.0;
    int firstInfinite = -1;
    const Agent& s = population.at(speaker);
    for (int i = 0; i < n; ++i) {
        if (i == speaker)
            continue;
        const double w = partnerWeight(sim, s, population.at(i));
        if (std::isinf(w) && firstInfinite < 0)
            firstInfinite = static_cast<int>(weights.size());
        weights.push_back(w);
        total += w;
    }
    // The draw is made in every case, so the generator advances alike.
    const double r = sim.random.next() * total / randomRange;

    int chosen = static_cast<int>(weights.size()) - 1;
    if (firstInfinite >= 0) {
        // Another agent stands on the speaker's very spot (threshold 0).
        chosen = firstInfinite;
    } else {
        double running = 0.0;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            running += weights[k];
            if (running >= r) {
                chosen = static_cast<int>(k);
                break;
            }
        }
    }
    return populationIndex(chosen, speaker);
}

int PartnerChoice::choose(Simulation& sim, const Array<Agent>& population, int speaker)
{
    const int n = population.getCount();
    if (n < 2)
        return -1;
    // A speaker outside the population ends the process, as any bad index.
    population.at(speaker);
    if (!sim.cachesEnabled)
        return choosePartnerDirectly(sim, population, speaker);
    if (n > largestPopulationWithSums) {
        forget();
        return choosePartnerDirectly(sim, population, speaker);
    }

    keepInStep(sim, population);
    if (sim.selfChecks)
        checkAgainst(population);
    Sums& sums = rows[static_cast<std::size_t>(speaker)];
    const int candidates = n - 1;
    extend(sim, sums, speaker, candidates);
    // A weight below zero or not a number breaks the order of the running
    // sums that the search relies on; only bad parameters or positions give
    // one.
    if (sums.firstDisorderly >= 0)
        return choosePartnerDirectly(sim, population, speaker);

    const Place& here = places[static_cast<std::size_t>(speaker)];
    const double total = sums.blockEnds.back();
    const double r = sim.random.next() * total / randomRange;

    int chosen = candidates - 1;
    if (sums.firstInfinite >= 0) {
        chosen = sums.firstInfinite;
    } else if (!std::isnan(r)) {
        // The running sums never fall, so the first one that reaches r lies
        // in the first block whose end reaches r.
        const auto end = std::lower_bound(sums.blockEnds.begin(), sums.blockEnds.end(), r);
        if (end != sums.blockEnds.end()) {
            const int block = static_cast<int>(end - sums.blockEnds.begin());
            double running = block > 0 ? sums.blockEnds[static_cast<std::size_t>(block - 1)] : 0.0;
            const int last = std::min(candidates, (block + 1) * blockSize);
            for (int k = block * blockSize; k < last; ++k) {
                running += weight(sim, here, places[static_cast<std::size_t>(populationIndex(k, speaker))]);
                if (running >= r) {
                    chosen = k;
                    break;
                }
            }
        }
    }
    return populationIndex(chosen, speaker);
}

void PartnerChoice::keepInStep(const Simulation& sim, const Array<Agent>& population)
{
    const Parameters& params = sim.params;
    const auto agents = static_cast<std::size_t>(population.getCount());
    if (rows.size() != agents || populationChanges != population.changeCount() ||
        !sameBits(importance, params.distanceImportance) || !sameBits(threshold, params.distanceThreshold)) {
        rows.assign(agents, Sums{});
        places.resize(agents);
        for (std::size_t i = 0; i < agents; ++i) {
            const Agent& agent = population.at(static_cast<int>(i));
            places[i] = {agent.posX, agent.posY};
        }
        importance = params.distanceImportance;
        threshold = params.distanceThreshold;
        populationChanges = population.changeCount();
    }
}

void PartnerChoice::checkAgainst(const Array<Agent>& population) const
{
    const auto agents = static_cast<std::size_t>(population.getCount());
    const auto fail = [&](int agent) {
        std::fprintf(stderr,
                     "partner choice: the sums do not match the population (agent %d of %zu changed without "
                     "the population being told)\n",
                     agent, agents);
        std::fflush(stderr);
        std::abort();
    };
    if (rows.size() != agents || places.size() != agents)
        fail(-1);
    for (std::size_t i = 0; i < agents; ++i) {
        const Agent& agent = population.at(static_cast<int>(i));
        if (!sameBits(places[i].x, agent.posX) || !sameBits(places[i].y, agent.posY))
            fail(static_cast<int>(i));
    }
}

bool PartnerChoice::onlyAnnouncedChange(const Array<Agent>& population) const
{
    return !rows.empty() && population.changeCount() == populationChanges + 1;
}

void PartnerChoice::extend(const Simulation& sim, Sums& sums, int speaker, int candidates) const
{
    if (sums.summed >= candidates)
        return;
    const Place& here = places[static_cast<std::size_t>(speaker)];
    sums.blockEnds.reserve(static_cast<std::size_t>((candidates + blockSize - 1) / blockSize));
    double running = sums.summed > 0 ? sums.blockEnds.back() : 0.0;
    for (int k = sums.summed; k < candidates; ++k) {
        const double w = weight(sim, here, places[static_cast<std::size_t>(populationIndex(k, speaker))]);
        if (std::isinf(w) && sums.firstInfinite < 0)
            sums.firstInfinite = k;
        if (!(w >= 0.0) && sums.firstDisorderly < 0)
            sums.firstDisorderly = k;
        running += w;
        if (k % blockSize == 0)
            sums.blockEnds.push_back(running);
        else
            sums.blockEnds.back() = running;
    }
    sums.summed = candidates;
}

void PartnerChoice::appended(const Array<Agent>& population)
{
    if (!onlyAnnouncedChange(population) || rows.size() + 1 != static_cast<std::size_t>(population.getCount())) {
        rows.clear();
        return;
    }
    // The newcomer is every speaker's last candidate: the sums so far stay
    // valid and grow by it when next used.
    rows.emplace_back();
    const Agent& newcomer = population.at(population.getCount() - 1);
    places.push_back({newcomer.posX, newcomer.posY});
    populationChanges = population.changeCount();
}

void PartnerChoice::removed(const Array<Agent>& population, int index)
{
    if (!onlyAnnouncedChange(population) || index < 0 || static_cast<std::size_t>(index) >= rows.size() ||
        rows.size() != static_cast<std::size_t>(population.getCount()) + 1) {
        rows.clear();
        return;
    }
    populationChanges = population.changeCount();
    rows.erase(rows.begin() + index);
    places.erase(places.begin() + index);
    for (std::size_t speaker = 0; speaker < rows.size(); ++speaker) {
        // The departed agent's place among this speaker's candidates, counted
        // before the departure (speakers after it have moved down by one).
        const int place = static_cast<int>(speaker) < index ? index - 1 : index;
        Sums& sums = rows[speaker];
        if (sums.summed <= place)
            continue;
        const int keptBlocks = place / blockSize;
        sums.blockEnds.resize(static_cast<std::size_t>(keptBlocks));
        sums.summed = keptBlocks * blockSize;
        if (sums.firstInfinite >= sums.summed)
            sums.firstInfinite = -1;
        if (sums.firstDisorderly >= sums.summed)
            sums.firstDisorderly = -1;
    }
}

void PartnerChoice::forget()
{
    std::vector<Sums>().swap(rows);
    std::vector<Place>().swap(places);
}

std::size_t PartnerChoice::memoryUsed() const
{
    std::size_t bytes = rows.capacity() * sizeof(Sums) + places.capacity() * sizeof(Place);
    for (const Sums& sums : rows)
        bytes += sums.blockEnds.capacity() * sizeof(double);
    return bytes;
}
