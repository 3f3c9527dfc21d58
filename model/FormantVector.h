#pragma once

// The first four formant frequencies of a vowel, in Hz.
struct FormantVector {
    double F1 = 0.0;
    double F2 = 0.0;
    double F3 = 0.0;
    double F4 = 0.0;

    friend bool operator==(const FormantVector&, const FormantVector&) = default;
};
