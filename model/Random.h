#pragma once

#include <cstdint>

// The random generator of one simulation: the classic run-time library
// rand(), a 32-bit linear congruential generator
// (state = state * 214013 + 2531011) whose result is bits 16..30 of the new
// state. It starts from state 1, so every run replays the same sequence for
// the same actions. Every draw of the model, the document and the sound comes
// from the generator of the simulation they belong to, in the order the
// callers document.

constexpr int randomMax = 32767;
// How many raw values there are; draws divide by it.
constexpr int randomRange = randomMax + 1;

class Random {
public:
    // One raw value 0..32767.
    int next()
    {
        // Unsigned arithmetic wraps modulo 2^32, as the 32-bit state must.
        generatorState = generatorState * 214013u + 2531011u;
        ++drawsMade;
        return static_cast<int>((generatorState >> 16) & 0x7FFFu);
    }

    // rand() / 32768.0, in [0, 1) with steps of 1/32768.
    double uniformDraw() { return next() / static_cast<double>(randomRange); }

    // floor(rand() * n / 32768), a value in 0..n-1 (64-bit product, so large
    // n cannot overflow).
    int indexDraw(int n)
    {
        const std::int64_t value = next();
        return static_cast<int>(value * n / randomRange);
    }

    // Sum of six raw values S; mean + spread * (S - 98304) / (1.414213562373 * 32768).
    double gaussianDeviate(double mean, double spread);

    // The generator's state (start-up state is 1). Setting it leaves the
    // draw count alone.
    std::uint32_t state() const { return generatorState; }
    void setState(std::uint32_t state) { generatorState = state; }

    // Raw values drawn since the generator was made; lets tests count the
    // draws an operation makes, and a checkpoint carries it on.
    std::uint64_t drawCount() const { return drawsMade; }
    // State and count together, as a checkpoint gives them back.
    void restore(std::uint32_t state, std::uint64_t draws)
    {
        generatorState = state;
        drawsMade = draws;
    }

private:
    std::uint32_t generatorState = 1;
    std::uint64_t drawsMade = 0;
};
