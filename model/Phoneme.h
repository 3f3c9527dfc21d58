#pragma once

#include "model/Synthesiser.h"

struct Parameters;

// Vowels closer than this in the articulatory cube are one vowel whatever the
// noise.
inline constexpr double articulatoryMergeDistance = 0.17;

// One vowel of an agent's repertoire.
struct Phoneme {
    char origin = 'a';
    double position = 0.0;  // 0 front .. 1 back
    double height = 0.0;    // 0 low .. 1 high
    double rounding = 0.0;  // 0 spread .. 1 rounded
    int useCount = 0;
    int successCount = 0;
    int usedFlag = 0;
    int newFlag = 1;

    Phoneme() = default;
    Phoneme(char origin, double position, double height, double rounding)
        : origin(origin), position(position), height(height), rounding(rounding) {}

    // successCount / useCount, or 0.5 for a phoneme never used.
    double successRatio() const;
    // Articulatory distance below 0.17, or perceptual distance (weighted by
    // lambda) below the merge threshold set by formantNoise.
    bool tooClose(const Phoneme& other, const Parameters& parameters) const;
    // The same test with the percepts of both noise-free vowels and the
    // merge threshold already at hand.
    bool tooClose(const Phoneme& other, const Percept& mine, const Percept& theirs, double threshold,
                  double lambda) const;
};
