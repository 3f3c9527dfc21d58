#pragma once

#include <cstdint>
#include <vector>

#include "model/Array.h"
#include "model/Agent.h"

class Simulation;

// The weight of other as the partner of speaker: (1 / (d + distanceThreshold))
// raised to distanceImportance, d their distance in the agent space.
double partnerWeight(const Simulation& sim, const Agent& speaker, const Agent& other);

// The partner of speaker, weighted by nearness: one raw draw r in
// [0, total weight), and the first other agent, in population order, whose
// running sum of weights reaches r. An infinite weight (another agent on the
// speaker's very spot) takes that agent; when rounding leaves every running
// sum below r, the last one is taken. -1, without a draw, when the speaker is
// alone.
int choosePartnerDirectly(Simulation& sim, const Array<Agent>& population, int speaker);

// The same choice, to the bit and with the same draw, without summing every
// weight in every game. For each speaker it keeps the running sum at the end
// of every block of candidates, summed in exactly the order of the direct
// choice; a game finds the block by binary search and sums again only inside
// it. The sums of a speaker are made when it first speaks, extended when an
// agent is appended, cut back to the place of an agent that leaves, and all
// dropped when distanceImportance or distanceThreshold changes or agents came
// or went unannounced. Populations of more than 8192 agents use the direct
// sum, which keeps the sums under 16 MiB.
//
// The owner of the population (model/Population) tells it of every change,
// right after making it: appended and removed for one agent, forget for
// anything else (agents moved, say). The positions are kept here too, side by
// side, so that the weights of a block are read from one stretch of memory.
// With the simulation's self-checks on, every choice first compares those
// positions with the population's and ends the process when a change went
// untold.
class PartnerChoice {
public:
    struct Place {
        double x = 0.0;
        double y = 0.0;
    };
    // partnerWeight between two places.
    static double weight(const Simulation& sim, const Place& speaker, const Place& other);

    int choose(Simulation& sim, const Array<Agent>& population, int speaker);

    void appended(const Array<Agent>& population);
    void removed(const Array<Agent>& population, int index);
    void forget();

    // Bytes held by the sums, for the benchmarks.
    std::size_t memoryUsed() const;

private:
    struct Sums {
        int summed = 0;                 // candidates taken into the sums
        std::vector<double> blockEnds;  // running sum at each block's end (the last block's so far)
        int firstInfinite = -1;         // first candidate of infinite weight
        int firstDisorderly = -1;       // first weight that is no number >= 0
    };

    void keepInStep(const Simulation& sim, const Array<Agent>& population);
    // The self-check: the places and the number of rows are the population's.
    void checkAgainst(const Array<Agent>& population) const;
    // True when the population has changed exactly once since the sums were
    // last in step with it: the change just announced.
    bool onlyAnnouncedChange(const Array<Agent>& population) const;
    void extend(const Simulation& sim, Sums& sums, int speaker, int candidates) const;

    std::vector<Sums> rows;
    std::vector<Place> places;  // the agents' positions as the sums know them
    double importance = 0.0;
    double threshold = 0.0;
    std::uint64_t populationChanges = 0;  // the population's changeCount the rows follow
};
