#include "model/Agent.h"

#include "model/Counting.h"
#include "model/DistanceLimit.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

#include <cstring>

namespace {

// The coordinates that searches and shifts move, in the order they are tried.
constexpr double Phoneme::*articulators[3] = {&Phoneme::position, &Phoneme::height, &Phoneme::rounding};

inline void clampArticulation(Phoneme& p)
{
    p.position = clampUnit(p.position);
    p.height = clampUnit(p.height);
    p.rounding = clampUnit(p.rounding);
}

inline double distanceTo(const HeardVowel& signal, const Phoneme& candidate, double lambda)
{
    return perceptualDistance(signal.percept, perceive(synthesise(candidate)), lambda);
}

// Bit for bit the same value: a remembered percept is reused only then.
inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameBits(const FormantVector& a, const FormantVector& b)
{
    return sameBits(a.F1, b.F1) && sameBits(a.F2, b.F2) && sameBits(a.F3, b.F3) && sameBits(a.F4, b.F4);
}

}  // namespace

Agent::Agent(Simulation& sim)
    : stepSize(sim.params.stepSizeYoung)
{
    posX = sim.random.uniformDraw() * agentSpaceSize;
    posY = sim.random.uniformDraw() * agentSpaceSize;
}

Agent::Agent(double posX, double posY, double stepSize)
    : stepSize(stepSize), posY(posY), posX(posX)
{
}

void Agent::addPhoneme(char origin, double position, double height, double rounding)
{
    const Phoneme phoneme(origin, position, height, rounding);
    phonemes.append(phoneme);
    formants.append(synthesise(phoneme));
    phonemeAdded = 1;
    addedPhoneme = phoneme;
}

void Agent::addImitation(Simulation& sim, char origin, const HeardVowel& signal)
{
    sim.statistics.imitatedPhonemesAdded = countUp(sim.statistics.imitatedPhonemesAdded);
    const double lambda = sim.params.lambda;

    // Start from the best of the eight corners of the cube of 0.25 and 0.75,
    // position changing fastest; so no point of the cube is further than 0.25
    // per coordinate from a start.
    double best = 1000.0;
    Phoneme bestPoint(origin, 0.0, 0.0, 0.0);
    for (int k = 0; k < 8; ++k) {
        const Phoneme candidate(origin, (k % 2) * 0.5 + 0.25, ((k / 2) % 2) * 0.5 + 0.25, (k / 4) * 0.5 + 0.25);
        const double d = distanceTo(signal, candidate, lambda);
        if (d < best) {
            best = d;
            bestPoint = candidate;
        }
    }

    // Hill climbing on the grid of this agent's stepSize. A rejected step is
    // undone arithmetically, not by restoring the old value: the grid drifts
    // exactly as the original search does.
    const double step = stepSize;
    int passes = 0;
    bool improved;
    do {
        improved = false;
        Phoneme c = bestPoint;
        for (double Phoneme::*coordinate : articulators) {
            c.*coordinate = c.*coordinate + step;
            double d = distanceTo(signal, c, lambda);
            if (d < best) {
                best = d;
                bestPoint = c;
                improved = true;
            } else {
                c.*coordinate = c.*coordinate - step;
            }

            c.*coordinate = c.*coordinate - step;
            d = distanceTo(signal, c, lambda);
            if (d < best) {
                best = d;
                bestPoint = c;
                improved = true;
            } else {
                c.*coordinate = c.*coordinate + step;
            }
        }
        passes = passes + 1;
    } while (improved && passes < sim.params.imitationMaxPasses);

    clampArticulation(bestPoint);
    addPhoneme(origin, bestPoint.position, bestPoint.height, bestPoint.rounding);
}

void Agent::addRandomPhoneme(Simulation& sim)
{
    sim.statistics.randomPhonemesAdded = countUp(sim.statistics.randomPhonemesAdded);

    // Keep the candidate that lies furthest, in sum, from the vowels already
    // known; later candidates win ties.
    double best = 0.0;
    double chosenPosition = 0.0;
    double chosenHeight = 0.0;
    double chosenRounding = 0.0;
    for (int trial = 0; trial < sim.params.randomPhonemeTrials; ++trial) {
        const double position = sim.random.uniformDraw();
        const double height = sim.random.uniformDraw();
        const double rounding = sim.random.uniformDraw();
        const Percept candidate = perceive(articulationToFormants(position, height, rounding));
        double sum = 0.0;
        for (int k = 0; k < formants.getCount(); ++k)
            sum = sum + perceptualDistance(candidate, storedPercept(k, sim.cachesEnabled), sim.params.lambda);
        if (sum >= best) {
            best = sum;
            chosenPosition = position;
            chosenHeight = height;
            chosenRounding = rounding;
        }
    }
    addPhoneme('D', chosenPosition, chosenHeight, chosenRounding);
}

void Agent::shiftPhoneme(Simulation& sim, const HeardVowel& signal, int direction)
{
    sim.statistics.phonemesShifted = countUp(sim.statistics.phonemesShifted);

    const double lambda = sim.params.lambda;
    const bool caches = sim.cachesEnabled;
    Phoneme& p = phonemes.at(currentPhoneme);
    const double step = stepSize;
    double best = direction * perceptualDistance(signal.percept, storedPercept(currentPhoneme, caches), lambda);
    // The place the vowel moved to last and its percept: where the vowel
    // ends there, its new percepts are known without perceiving it again.
    Phoneme moved;
    Percept movedPercept;
    bool hasMoved = false;
    const auto tryPlace = [&] {
        const Percept candidate = perceive(synthesise(p));
        const double d = direction * perceptualDistance(signal.percept, candidate, lambda);
        if (!(d < best))
            return false;
        best = d;
        moved = p;
        movedPercept = candidate;
        hasMoved = true;
        return true;
    };
    for (double Phoneme::*coordinate : articulators) {
        p.*coordinate = p.*coordinate + step;
        if (!tryPlace())
            p.*coordinate = p.*coordinate - step;

        p.*coordinate = p.*coordinate - step;
        if (!tryPlace())
            p.*coordinate = p.*coordinate + step;
    }
    clampArticulation(p);
    formants.at(currentPhoneme) = synthesise(p);
    if (hasMoved && caches && sameBits(moved.position, p.position) && sameBits(moved.height, p.height) &&
        sameBits(moved.rounding, p.rounding))
        rememberPercept(currentPhoneme, movedPercept);
}

int Agent::removeBadPhonemes(Simulation& sim)
{
    const Parameters& params = sim.params;
    int removed = 0;
    int i = 0;
    while (i < phonemes.getCount()) {
        const Phoneme& p = phonemes.at(i);
        if (p.useCount > params.cleanUpMinUses && p.successRatio() < params.qualityLimit) {
            removePhonemeAt(i);
            ++removed;
        } else {
            i = i + 1;
        }
    }
    sim.statistics.badPhonemesDeleted = addCounts(sim.statistics.badPhonemesDeleted, removed);
    return removed;
}

namespace {
constexpr DistanceLimit articulatoryMergeLimit(articulatoryMergeDistance);
}

int Agent::mergePhonemes(Simulation& sim)
{
    const Parameters& params = sim.params;
    // The check runs for every pair of the speaker's vowels in every game.
    // With the shortcuts on:
    // - the threshold is made anew (two logarithms) only when the noise
    //   changed;
    // - each percept is looked up once and then read from its entry (vowels
    //   do not move while merging, and an entry leaves with its vowel);
    // - a pair of vowels that both stand where they stood after the last
    //   merge, under the same noise and lambda, is known to be apart: every
    //   pair left after a merge was found apart, and the decision depends on
    //   nothing but the two places, the noise and lambda;
    // - "closer than" is decided on squared distances (model/DistanceLimit).
    // The same decisions as tooClose, bit for bit, in the same order.
    const bool shortcuts = sim.cachesEnabled;
    const double lambda = params.lambda;
    if (!shortcuts || !sameBits(mergeLimitNoise, params.formantNoise) || !sameBits(mergeLimitLambda, lambda)) {
        mergeLimitNoise = params.formantNoise;
        mergeLimitLambda = lambda;
        mergeLimit = mergeThreshold(params.formantNoise);
        for (RememberedPercept& r : percepts)
            r.settled = false;
    }
    const double threshold = mergeLimit;
    if (shortcuts)
        for (int k = 0; k < phonemes.getCount(); ++k)
            articulatedPercept(k, shortcuts);
    const DistanceLimit perceptual(threshold);
    const auto tooClose = [&](int i, int j) {
        const Phoneme& a = phonemes.at(i);
        const Phoneme& b = phonemes.at(j);
        if (!shortcuts)
            return a.tooClose(b, articulatedPercept(i, false), articulatedPercept(j, false), threshold, lambda);
        const RememberedPercept& ra = percepts[static_cast<std::size_t>(i)];
        const RememberedPercept& rb = percepts[static_cast<std::size_t>(j)];
        if (ra.settled && rb.settled)
            return false;
        const double dp = a.position - b.position;
        const double dh = a.height - b.height;
        const double dr = a.rounding - b.rounding;
        if (articulatoryMergeLimit.closer(dp * dp + dh * dh + dr * dr))
            return true;
        const double d1 = ra.articulatedPercept.f1 - rb.articulatedPercept.f1;
        const double d2 = ra.articulatedPercept.f2Prime - rb.articulatedPercept.f2Prime;
        return perceptual.closer(d1 * d1 + lambda * (d2 * d2));
    };

    int merges = 0;
    int i = 0;
    while (i < phonemes.getCount()) {
        int j = i + 1;
        bool removedI = false;
        while (j < phonemes.getCount() && !removedI) {
            if (tooClose(i, j)) {
                if (phonemes.at(j).successRatio() < phonemes.at(i).successRatio()) {
                    Phoneme& survivor = phonemes.at(i);
                    survivor.useCount = addCounts(survivor.useCount, phonemes.at(j).useCount);
                    survivor.successCount = addCounts(survivor.successCount, phonemes.at(j).successCount);
                    removePhonemeAt(j);
                } else {
                    Phoneme& survivor = phonemes.at(j);
                    survivor.useCount = addCounts(survivor.useCount, phonemes.at(i).useCount);
                    survivor.successCount = addCounts(survivor.successCount, phonemes.at(i).successCount);
                    removePhonemeAt(i);
                    removedI = true;
                }
                ++merges;
            } else {
                j = j + 1;
            }
        }
        if (!removedI)
            i = i + 1;
    }
    if (shortcuts)
        for (int k = 0; k < phonemes.getCount(); ++k)
            percepts[static_cast<std::size_t>(k)].settled = true;
    sim.statistics.phonemesMerged = addCounts(sim.statistics.phonemesMerged, merges);
    return merges;
}

void Agent::growOlder(const Parameters& params)
{
    age = countUp(age);
    stepSize = stepSize - (stepSize - params.stepSizeOld) * params.speedOfAging;
}

Phoneme Agent::getCurrentPhoneme() const
{
    return phonemes.at(currentPhoneme);
}

FormantVector Agent::getCurrentFormants() const
{
    return formants.at(currentPhoneme);
}

bool Agent::takeAddedPhoneme(Phoneme& out)
{
    if (!phonemeAdded)
        return false;
    out = addedPhoneme;
    phonemeAdded = 0;
    return true;
}

Agent::RememberedPercept& Agent::rememberedAt(int j)
{
    const auto index = static_cast<std::size_t>(j);
    if (percepts.size() <= index)
        percepts.resize(index + 1);
    return percepts[index];
}

Percept Agent::storedPercept(int j, bool caches)
{
    const FormantVector& f = formants.at(j);
    if (!caches)
        return perceive(f);
    RememberedPercept& r = rememberedAt(j);
    if (!r.hasStored || !sameBits(r.stored, f)) {
        r.storedPercept = perceive(f);
        r.stored = f;
        r.hasStored = true;
    }
    return r.storedPercept;
}

Percept Agent::articulatedPercept(int j, bool caches)
{
    const Phoneme& p = phonemes.at(j);
    if (!caches)
        return perceive(synthesise(p));
    RememberedPercept& r = rememberedAt(j);
    if (!r.hasArticulated || !sameBits(r.position, p.position) || !sameBits(r.height, p.height) ||
        !sameBits(r.rounding, p.rounding)) {
        // The stored formants are mostly the synthesis of the vowel itself.
        const FormantVector f = synthesise(p);
        r.articulatedPercept = r.hasStored && sameBits(r.stored, f) ? r.storedPercept : perceive(f);
        r.settled = false;
        r.position = p.position;
        r.height = p.height;
        r.rounding = p.rounding;
        r.hasArticulated = true;
    }
    return r.articulatedPercept;
}

void Agent::rememberPercept(int j, const Percept& percept)
{
    const Phoneme& p = phonemes.at(j);
    RememberedPercept& r = rememberedAt(j);
    r.stored = formants.at(j);
    r.storedPercept = percept;
    r.hasStored = true;
    r.position = p.position;
    r.height = p.height;
    r.rounding = p.rounding;
    r.articulatedPercept = percept;
    r.hasArticulated = true;
    r.settled = false;
}

void Agent::forgetPercept(int j)
{
    if (static_cast<std::size_t>(j) < percepts.size())
        percepts.erase(percepts.begin() + j);
}

void Agent::removePhonemeAt(int j)
{
    phonemes.removeAt(j);
    formants.removeAt(j);
    forgetPercept(j);
}
