#include "model/ImitationGame.h"

#include "model/Agent.h"
#include "model/Caches.h"
#include "model/DistanceLimit.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Synthesiser.h"

#include <cmath>

namespace {

// Farther than any two vowels can be, so the first comparison always wins.
constexpr double noRecognitionYet = 100.0;

}  // namespace

FormantVector Agent::speak()
{
    gameSuccess = 0;
    growOlder();
    if (phonemes.getCount() == 0) {
        const double u1 = uniformDraw();
        const double u2 = uniformDraw();
        const double u3 = uniformDraw();
        addPhoneme('s', u3, u2, u1);
    }
    currentPhoneme = indexDraw(phonemes.getCount());
    Phoneme& chosen = phonemes.at(currentPhoneme);
    chosen.useCount = chosen.useCount + 1;
    chosen.usedFlag = 1;
    return synthesise(chosen, true);
}

void Agent::findNearestPhoneme(const HeardVowel& signal)
{
    // Only a strictly nearer phoneme replaces the choice: ties keep the lower index.
    if (!cachesEnabled()) {
        for (int j = 0; j < formants.getCount(); ++j) {
            const double d = perceptualDistance(signal.percept, storedPercept(j));
            if (d < recognitionDistance) {
                recognitionDistance = d;
                recognisedPhoneme = j;
            }
        }
        return;
    }
    // The same search on squared distances (model/DistanceLimit): a square
    // root only for a nearer phoneme, or one within a hair of the nearest.
    const double lambda = params.lambda;
    DistanceLimit nearest(recognitionDistance);
    for (int j = 0; j < formants.getCount(); ++j) {
        const Percept stored = storedPercept(j);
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

void Agent::recognise(const HeardVowel& signal)
{
    recognitionDistance = noRecognitionYet;
    recognisedPhoneme = 0;
    if (phonemes.getCount() == 0)
        addImitation('i', signal);
    findNearestPhoneme(signal);
}

FormantVector Agent::imitate()
{
    growOlder();
    currentPhoneme = recognisedPhoneme;
    Phoneme& used = phonemes.at(currentPhoneme);
    used.useCount = used.useCount + 1;
    used.usedFlag = 1;
    return synthesise(used, true);
}

void Agent::judgeImitation(const HeardVowel& signal)
{
    recognitionDistance = noRecognitionYet;
    recognisedPhoneme = 0;
    findNearestPhoneme(signal);
    if (recognisedPhoneme == currentPhoneme) {
        gameSuccess = 1;
        Phoneme& spoken = phonemes.at(currentPhoneme);
        spoken.successCount = spoken.successCount + 1;
    }
}

void Agent::updateAfterGame(int success, const HeardVowel& signal)
{
    if (success) {
        Phoneme& recognised = phonemes.at(recognisedPhoneme);
        recognised.successCount = recognised.successCount + 1;
        shiftPhoneme(signal, +1);
    } else if (phonemes.at(recognisedPhoneme).successRatio() > 0.5) {
        // A vowel that has served well keeps its place apart from the signal,
        // and the signal gets a vowel of its own.
        shiftPhoneme(signal, -1);
        addImitation('u', signal);
    } else {
        shiftPhoneme(signal, +1);
    }
}

int playImitationGame(Agent& speaker, Agent& hearer)
{
    // The draw is made in every game, so the sequence does not depend on
    // probNewPhoneme.
    if (uniformDraw() < params.probNewPhoneme)
        speaker.addRandomPhoneme();
    speaker.mergePhonemes();

    // Each utterance is perceived once, for every comparison made with it.
    const HeardVowel spoken = speaker.speak();
    hearer.recognise(spoken);
    const HeardVowel imitation = hearer.imitate();
    speaker.judgeImitation(imitation);
    hearer.updateAfterGame(speaker.gameSuccess, spoken);
    return speaker.gameSuccess ? 1 : 0;
}
