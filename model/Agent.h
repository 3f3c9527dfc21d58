#pragma once

#include "model/Array.h"
#include "model/FormantVector.h"
#include "model/Phoneme.h"

// The one byte that names agent i wherever agents are shown, stored or
// logged: the letter a for agent 0, then on in code order, wrapping at 256.
constexpr char agentLetter(int index)
{
    return static_cast<char>((97 + index) % 256);
}

// An agent: a vowel repertoire (parallel arrays of phonemes and their
// noise-free formants), game bookkeeping, age and a place in the 10 x 10
// agent space.
struct Agent {
    Array<Phoneme> phonemes;
    Array<FormantVector> formants;
    int currentPhoneme = 0;
    int recognisedPhoneme = 0;
    double recognitionDistance = 0.0;
    int gameSuccess = 0;
    int age = 0;
    double stepSize = 0.0;
    int phonemeAdded = 0;
    Phoneme addedPhoneme;
    double posY = 0.0;
    double posX = 0.0;

    // A new agent: empty repertoire, stepSize = stepSizeYoung, and a random
    // place: posX from the first uniform draw, posY from the second.
    Agent();
    Agent(const Agent&) = default;
    Agent& operator=(const Agent&) = default;

    void addPhoneme(char origin, double position, double height, double rounding);
    void addImitation(char origin, const FormantVector& signal);
    void addRandomPhoneme();
    void shiftPhoneme(const FormantVector& signal, int direction);
    int removeBadPhonemes();
    int mergePhonemes();
    void growOlder();

    Phoneme getCurrentPhoneme() const;
    FormantVector getCurrentFormants() const;
    int phonemeCount() const { return phonemes.getCount(); }
    bool takeAddedPhoneme(Phoneme& out);

    // The imitation game's operations.
    FormantVector speak();
    void recognise(const FormantVector& signal);
    FormantVector imitate();
    void judgeImitation(const FormantVector& signal);
    void updateAfterGame(int success, const FormantVector& signal);

private:
    // The recognition search over the stored formants: sets recognisedPhoneme
    // and recognitionDistance where a phoneme is nearer than the latter.
    void findNearestPhoneme(const FormantVector& signal);
};
