#pragma once

#include "model/Agent.h"
#include "model/Array.h"

// Cuts a population down to its first n agents (all of them when it has no
// more than n).
inline void keepFirstAgents(Array<Agent>& population, int n)
{
    while (population.getCount() > n)
        population.removeAt(population.getCount() - 1);
}
