#pragma once

#include <cstdint>

class Simulation;

// One second-order recursive filter of the formant synthesiser.
struct Resonator {
    double a = 0.0;
    double b = 2.0;
    double c = -1.0;
    double out = 0.0;
    double prev1 = 0.0;
    double prev2 = 0.0;

    void tune(double frequency, double bandwidth);
    double filter(double x);
};

constexpr int sampleRate = 11025;

// The excitation for one sample at the current pitch: 0.0, or 1000.0 for a
// pulse (which draws one value from sim's generator). The samples until the
// next pulse are sim's pulseCountdown, carried over from one vowel to the
// next by every player of the simulation.
double nextPulseSample(Simulation& sim, double pitch);

// Number of samples of a sound of the given length: trunc(d * 11025).
int sampleCount(double duration);

// A source-filter vowel synthesiser: a jittered pulse train with falling
// pitch through a source low-pass and four formant resonators.
class VowelPlayer {
public:
    VowelPlayer();

    void setFormants(double f1, double f2, double f3, double f4);
    // Writes sampleCount(duration) samples into out; the pulses come from
    // sim (nextPulseSample).
    void renderSamples(Simulation& sim, double duration, double startPitch, std::int16_t* out);
    // Plays the vowel on the process-wide audio output and blocks for twice
    // its length. Without an installed output it does nothing at all (no
    // rendering, no draws).
    void play(Simulation& sim, double duration, double startPitch);

    const Resonator& resonator(int i) const { return R[i]; }
    // Puts a resonator back as it was (a checkpoint carries them on).
    void setResonator(int i, const Resonator& r) { R[i] = r; }

private:
    Resonator R[5];
};

// A new player tuned to the noise-free formants of an articulation: the vowel
// that Play in the phoneme information dialog sounds.
VowelPlayer playerForArticulation(double position, double height, double rounding);

// The length and start pitch of that vowel.
constexpr double inspectedVowelDuration = 0.3;
constexpr double inspectedVowelPitch = 120.0;
