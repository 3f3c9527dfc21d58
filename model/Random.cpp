#include "model/Random.h"

namespace {
std::uint32_t generatorState = 1;
std::uint64_t drawsMade = 0;
}

int nextRandom()
{
    // Unsigned arithmetic wraps modulo 2^32, as the 32-bit state must.
    generatorState = generatorState * 214013u + 2531011u;
    ++drawsMade;
    return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

double uniformDraw()
{
    return nextRandom() / static_cast<double>(randomRange);
}

int indexDraw(int n)
{
    const std::int64_t value = nextRandom();
    return static_cast<int>(value * n / randomRange);
}

double gaussianDeviate(double mean, double spread)
{
    int sum = 0;
    for (int k = 0; k < 6; ++k)
        sum += nextRandom();
    return mean + spread * (sum - 98304) / (1.414213562373 * 32768);
}

void setRandomState(std::uint32_t state)
{
    generatorState = state;
}

std::uint32_t randomState()
{
    return generatorState;
}

std::uint64_t randomDrawCount()
{
    return drawsMade;
}
