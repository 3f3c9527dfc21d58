#pragma once

#include "model/Array.h"
#include "model/FormantVector.h"
#include "model/Phoneme.h"
#include "model/Synthesiser.h"

#include <limits>
#include <vector>

class Simulation;

// The agent space is a square from 0 to this on both axes.
inline constexpr double agentSpaceSize = 10.0;

// The one byte that names agent i wherever agents are shown, stored or
// logged: the letter a for agent 0, then on in code order, wrapping at 256.
constexpr char agentLetter(int index)
{
    return static_cast<char>((97 + index) % 256);
}

// An agent: a vowel repertoire (parallel arrays of phonemes and their
// noise-free formants), game bookkeeping, age and a place in the agent space.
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

    // A new agent of sim: empty repertoire, stepSize = stepSizeYoung, and a
    // random place: posX from the first uniform draw, posY from the second.
    explicit Agent(Simulation& sim);
    // An agent at a place known already (a checkpoint's), drawing nothing.
    Agent(double posX, double posY, double stepSize);
    Agent(const Agent&) = default;
    Agent(Agent&&) noexcept = default;
    Agent& operator=(const Agent&) = default;
    Agent& operator=(Agent&&) noexcept = default;

    // The operations of the model read sim's parameters, draw from its
    // generator, count in its statistics and use its caches when it has them
    // on.
    void addPhoneme(char origin, double position, double height, double rounding);
    void addImitation(Simulation& sim, char origin, const HeardVowel& signal);
    void addRandomPhoneme(Simulation& sim);
    void shiftPhoneme(Simulation& sim, const HeardVowel& signal, int direction);
    int removeBadPhonemes(Simulation& sim);
    int mergePhonemes(Simulation& sim);
    void growOlder(const Parameters& parameters);

    Phoneme getCurrentPhoneme() const;
    FormantVector getCurrentFormants() const;
    int phonemeCount() const { return phonemes.getCount(); }
    bool takeAddedPhoneme(Phoneme& out);

    // The imitation game's operations.
    FormantVector speak(Simulation& sim);
    void recognise(Simulation& sim, const HeardVowel& signal);
    FormantVector imitate(Simulation& sim);
    void judgeImitation(Simulation& sim, const HeardVowel& signal);
    void updateAfterGame(Simulation& sim, int success, const HeardVowel& signal);

private:
    // The recognition search over the stored formants: sets recognisedPhoneme
    // and recognitionDistance where a phoneme is nearer than the latter.
    void findNearestPhoneme(const Simulation& sim, const HeardVowel& signal);

    // Percepts of the repertoire, remembered per index together with the
    // values they were made from: an entry is used only while those are bit
    // for bit what the repertoire holds, so any change to a vowel, made here
    // or from outside, is seen without being announced.
    struct RememberedPercept {
        bool hasStored = false;
        FormantVector stored;
        Percept storedPercept;
        bool hasArticulated = false;
        // The vowel stands where it stood after the last merge, and was
        // found apart from every other vowel there.
        bool settled = false;
        double position = 0.0;
        double height = 0.0;
        double rounding = 0.0;
        Percept articulatedPercept;
    };
    std::vector<RememberedPercept> percepts;
    // The formant noise and lambda of the last merge, and the merge threshold
    // of that noise. NaN until the first merge (a NaN noise would give a NaN
    // threshold anyway, which no distance is below).
    double mergeLimitNoise = std::numeric_limits<double>::quiet_NaN();
    double mergeLimitLambda = std::numeric_limits<double>::quiet_NaN();
    double mergeLimit = std::numeric_limits<double>::quiet_NaN();

    // The percept of formants.at(j); remembered when caches is set.
    Percept storedPercept(int j, bool caches);
    // The percept of the noise-free synthesis of phonemes.at(j).
    Percept articulatedPercept(int j, bool caches);
    RememberedPercept& rememberedAt(int j);
    // The percept of phonemes.at(j), whose stored formants are its noise-free
    // synthesis: both entries of j at once.
    void rememberPercept(int j, const Percept& percept);
    // Phoneme j left the repertoire: later entries move down with it.
    void forgetPercept(int j);
    void removePhonemeAt(int j);
};
