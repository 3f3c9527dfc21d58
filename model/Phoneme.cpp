/*
 * Rates a vowel by its past games and decides whether two vowels count as one, first by
 * articulation, then by sound.
 */
#include "model/Phoneme.h"

#include "model/Parameters.h"
#include "model/Synthesiser.h"

#include <cmath>

double Phoneme::successRatio() const
{
    if (useCount > 0)
        return static_cast<double>(successCount) / useCount;
    // Not above 0.5, so updateAfterGame does not treat an unused vowel as one that has served
    // well.
    return 0.5;
}

bool Phoneme::tooClose(const Phoneme& other, const Parameters& params) const
{
    return tooClose(other, perceive(synthesise(*this)), perceive(synthesise(other)),
                    mergeThreshold(params.formantNoise), params.lambda);
}

bool Phoneme::tooClose(const Phoneme& other, const Percept& mine, const Percept& theirs, double threshold,
                       double lambda) const
{
    const double dp = position - other.position;
    const double dh = height - other.height;
    const double dr = rounding - other.rounding;
    // Position and height each 0.1 apart give about 0.141, which merges whatever the percepts say.
    if (std::sqrt(dp * dp + dh * dh + dr * dr) < articulatoryMergeDistance)
        return true;

    // Two vowels that formant noise can make sound alike cannot be told apart
    // reliably.
    return threshold > perceptualDistance(mine, theirs, lambda);
}
