#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "model/Agent.h"
#include "model/Array.h"
#include "model/Parameters.h"

// The vowel system a population shares: every agent's vowels grouped into
// categories in the perceptual plane (F2', F1 in Bark), and the figures a
// researcher follows over a run. Measuring reads the population and the
// parameters only: it draws no random numbers and changes nothing.

struct MeasureOptions {
    // Categories are not joined at or beyond this perceptual distance (Bark,
    // weighted by lambda as in perception), except that vowels at distance 0
    // (identical percepts) are always one category, even at a cut of 0.
    // Default: the merge threshold of the current formant noise, the distance
    // below which agents themselves would merge two vowels.
    std::optional<double> cut;
    // A category counts towards the system size when at least this share of
    // the measured agents has a vowel in it.
    double share = 0.5;
    // Up to this many vowels are grouped exactly; beyond it, a deterministic
    // sample of whole agents that holds at most this many. The grouping needs
    // n * (n - 1) / 2 distances (36 MB at 3000).
    int maxExactVowels = 3000;
};

struct VowelCategory {
    double f1Bark = 0.0;
    double f2PrimeBark = 0.0;
    double position = 0.0;
    double height = 0.0;
    double rounding = 0.0;
    // Measured agents with at least one vowel in the category, and their share
    // of all measured agents.
    int agents = 0;
    double share = 0.0;
    int vowels = 0;
    // The symbol of the mean articulation (the model's own table), and the
    // mean success ratio of the category's vowels.
    char symbol = 0;
    double successRatio = 0.0;
};

struct VowelSystemMeasurement {
    // Set by the document; the population alone does not know them.
    long long games = 0;
    double averageSuccess = 0.0;
    // The share of successful games over the games since the previous
    // measurement, NaN when there were none; and the successful games the
    // document counted, from which a series of measurements takes its own.
    double successShare = std::numeric_limits<double>::quiet_NaN();
    long long gamesWon = 0;

    int agents = 0;
    // Vowels per agent over the whole population; undefined (NaN, -1) when
    // there are no agents.
    double vowelsMean = 0.0;
    int vowelsMin = -1;
    int vowelsMax = -1;

    // The grouping: the cut and share it used, and how many agents it saw
    // (fewer than agents when the population was sampled).
    double cut = 0.0;
    double share = 0.5;
    int agentsMeasured = 0;
    bool sampled = false;
    // Most shared first; then front to back, high to low.
    std::vector<VowelCategory> categories;
    // Categories that at least `share` of the measured agents have.
    int systemSize = 0;
    // For agent i's vowel k, the index of its category in `categories`, or -1
    // for the vowels of agents left out of a sample.
    std::vector<std::vector<int>> categoryOfVowel;
};

// Reads lambda and formantNoise (the default cut) from params.
VowelSystemMeasurement measureVowelSystem(const Array<Agent>& population, const Parameters& params,
                                          const MeasureOptions& options = {});
