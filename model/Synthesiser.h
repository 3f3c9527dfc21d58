#pragma once

#include "model/FormantVector.h"

struct Phoneme;
struct Parameters;
class Random;

// An articulator value brought into 0..1: above 1 gives 1, below 0 gives 0.
inline double clampUnit(double x)
{
    if (x > 1.0)
        return 1.0;
    if (x < 0.0)
        return 0.0;
    return x;
}

// Articulatory synthesis: position, height and rounding (each clamped to
// 0..1) to F1..F4 in Hz. Pure; draws nothing.
FormantVector articulationToFormants(double position, double height, double rounding);

// Noise-free: exactly articulationToFormants of the phoneme, no draws.
FormantVector synthesise(const Phoneme& phoneme);
// Noisy, at the parameters' articulator and formant noise: articulator noise
// (height, position, rounding) then formant noise (F1..F4), always seven
// uniform draws from random.
FormantVector synthesiseNoisy(const Phoneme& phoneme, const Parameters& parameters, Random& random);

// Perception.
double hzToBark(double f);
double effectiveSecondFormant(double b2, double b3, double b4);
double barkF1(const FormantVector& v);
double barkF2Prime(const FormantVector& v);
// Euclidean in (F1, F2') Bark with F2' weighted by lambda (Parameters::lambda).
double perceptualDistance(const FormantVector& a, const FormantVector& b, double lambda);
double ratioToBark(double x);

// What perception keeps of a vowel: Bark F1 and the effective second formant.
// A vowel compared many times is perceived once; the distance between two
// percepts is bit for bit the perceptualDistance of their formants.
struct Percept {
    double f1 = 0.0;
    double f2Prime = 0.0;
};

Percept perceive(const FormantVector& v);
double perceptualDistance(const Percept& a, const Percept& b, double lambda);

// A vowel as a listener takes it in: its formants and their percept, made
// once however often the vowel is compared.
struct HeardVowel {
    FormantVector formants;
    Percept percept;

    HeardVowel(const FormantVector& f) : formants(f), percept(perceive(f)) {}
};

// The perceptual distance below which two vowels count as too close at this
// formant noise: ratioToBark(1 + noise) - ratioToBark(1 - noise), infinite at
// noise 1.
double mergeThreshold(double formantNoise);
