/*
 * Approximates a normal draw by six uniform ones, centred on 98304 = 6 * 16384.
 */
#include "model/Random.h"

double Random::gaussianDeviate(double mean, double spread)
{
    int sum = 0;
    for (int k = 0; k < 6; ++k)
        sum += next();
    return mean + spread * (sum - 98304) / (1.414213562373 * 32768);
}
