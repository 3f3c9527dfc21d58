#include "model/ImitationGame.h"

#include "model/Agent.h"
#include "model/Counting.h"
#include "model/DistanceLimit.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

#include <cmath>

namespace {

// Farther than any two vowels can be, so the first comparison always wins.
constexpr double noRecognitionYet = 100.0;

}  // namespace

FormantVector Agent::speak(Simulation& sim)
{
    gameSuccess = 0;
    growOlder(sim.params);
    if (phonemes.getCount() == 0) {
        const double u1 = sim.random.uniformDraw();
        const double u2 = sim.random.uniformDraw();
        const double u3 = sim.random.uniformDraw();
        addPhoneme('s', u3, u2, u1);
    }
    currentPhoneme = sim.random.indexDraw(phonemes.getCount());
    Phoneme& chosen = phonemes.at(currentPhoneme);
    chosen.useCount = countUp(chosen.useCount);
    chosen.usedFlag = 1;
    return synthesiseNoisy(chosen, sim.params, sim.random);
}

void Agent::findNearestPhoneme(const Simulation& sim, const HeardVowel& signal)
{
    const double lambda = sim.params.lambda;
    // Only a strictly nearer phoneme replaces the choice: ties keep the lower index.
    if (!sim.cachesEnabled) {
        for (int j = 0; j < formants.getCount(); ++j) {
            const double d = perceptualDistance(signal.percept, storedPercept(j, false), lambda);
            if (d < recognitionDistance) {
                recognitionDistance = d;
                recognisedPhoneme = j;
            }
        }
        return;
    }
    // The same search on squared distances (model/DistanceLimit): a square
    // root only for a nearer phoneme, or one within a hair of the nearest.
    DistanceLimit nearest(recognitionDistance);
    for (int j = 0; j < formants.getCount(); ++j) {
        const Percept stored = storedPercept(j, true);
        const double d1 = signal.percept.f1 - stored.f1;
        const double d2 = signal.percept.f2Prime - stored.f2Prime;
        const double squared = d1 * d1 + lambda * (d2 * d2);
        if (nearest.closer(squared)) {
            recognitionDistance = std::sqrt(squared);
            recognisedPhoneme = j;
            nearest = DistanceLimit(recognitionDistance);
        }
    }
}

void Agent::recognise(Simulation& sim, const HeardVowel& signal)
{
    recognitionDistance = noRecognitionYet;
    recognisedPhoneme = 0;
    if (phonemes.getCount() == 0)
        addImitation(sim, 'i', signal);
    findNearestPhoneme(sim, signal);
}

FormantVector Agent::imitate(Simulation& sim)
{
    growOlder(sim.params);
    currentPhoneme = recognisedPhoneme;
    Phoneme& used = phonemes.at(currentPhoneme);
    used.useCount = countUp(used.useCount);
    used.usedFlag = 1;
    return synthesiseNoisy(used, sim.params, sim.random);
}

void Agent::judgeImitation(Simulation& sim, const HeardVowel& signal)
{
    recognitionDistance = noRecognitionYet;
    recognisedPhoneme = 0;
    findNearestPhoneme(sim, signal);
    if (recognisedPhoneme == currentPhoneme) {
        gameSuccess = 1;
        Phoneme& spoken = phonemes.at(currentPhoneme);
        spoken.successCount = countUp(spoken.successCount);
    }
}

void Agent::updateAfterGame(Simulation& sim, int success, const HeardVowel& signal)
{
    if (success) {
        Phoneme& recognised = phonemes.at(recognisedPhoneme);
        recognised.successCount = countUp(recognised.successCount);
        shiftPhoneme(sim, signal, +1);
    } else if (phonemes.at(recognisedPhoneme).successRatio() > 0.5) {
        // A vowel that has served well keeps its place apart from the signal,
        // and the signal gets a vowel of its own.
        shiftPhoneme(sim, signal, -1);
        addImitation(sim, 'u', signal);
    } else {
        shiftPhoneme(sim, signal, +1);
    }
}

int playImitationGame(Simulation& sim, Agent& speaker, Agent& hearer)
{
    // The draw is made in every game, so the sequence does not depend on
    // probNewPhoneme.
    if (sim.random.uniformDraw() < sim.params.probNewPhoneme)
        speaker.addRandomPhoneme(sim);
    speaker.mergePhonemes(sim);

    // Each utterance is perceived once, for every comparison made with it.
    const HeardVowel spoken = speaker.speak(sim);
    hearer.recognise(sim, spoken);
    const HeardVowel imitation = hearer.imitate(sim);
    speaker.judgeImitation(sim, imitation);
    hearer.updateAfterGame(sim, speaker.gameSuccess, spoken);
    return speaker.gameSuccess ? 1 : 0;
}
