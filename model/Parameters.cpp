/*
 * Keeps one global parameter set and one of counters; a reset restores only the parameters.
 */
#include "model/Parameters.h"
#include "model/Statistics.h"

Parameters params;
Statistics statistics;

void resetParametersToStartup()
{
    params = Parameters{};
}
