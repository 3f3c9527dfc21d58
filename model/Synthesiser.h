#pragma once

#include "model/FormantVector.h"

struct Phoneme;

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
// Noisy: articulator noise (height, position, rounding) then formant noise
// (F1..F4), always seven uniform draws.
FormantVector synthesise(const Phoneme& phoneme, bool noisy);

// Perception.
double hzToBark(double f);
double effectiveSecondFormant(double b2, double b3, double b4);
double barkF1(const FormantVector& v);
double barkF2Prime(const FormantVector& v);
double perceptualDistance(const FormantVector& a, const FormantVector& b);
double ratioToBark(double x);
// The perceptual distance below which two vowels count as too close at this
// formant noise: ratioToBark(1 + noise) - ratioToBark(1 - noise), infinite at
// noise 1.
double mergeThreshold(double formantNoise);
