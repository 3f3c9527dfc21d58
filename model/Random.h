#pragma once

#include <cstdint>

// The one random generator of the whole program: the classic run-time
// library rand(), a 32-bit linear congruential generator
// (state = state * 214013 + 2531011) whose result is bits 16..30 of the new
// state. It starts from state 1, so every run replays the same sequence for
// the same actions. Every draw of the model, the document and the sound comes
// from here, in the order the callers document.

constexpr int randomMax = 32767;
// How many raw values there are; draws divide by it.
constexpr int randomRange = randomMax + 1;

// One raw value 0..32767.
int nextRandom();

// rand() / 32768.0, in [0, 1) with steps of 1/32768.
double uniformDraw();

// floor(rand() * n / 32768), a value in 0..n-1 (64-bit product, so large n
// cannot overflow).
int indexDraw(int n);

// Sum of six raw values S; mean + spread * (S - 98304) / (1.414213562373 * 32768).
double gaussianDeviate(double mean, double spread);

// Sets the generator's state (start-up state is 1).
void setRandomState(std::uint32_t state);
std::uint32_t randomState();

// Number of raw values drawn since the process started; lets tests count the
// draws an operation makes.
std::uint64_t randomDrawCount();
