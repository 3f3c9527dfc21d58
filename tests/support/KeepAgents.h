#pragma once

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Array.h"

// Cuts a population down to its first n agents (all of them when it has no
// more than n).
inline void keepFirstAgents(Array<Agent>& population, int n)
{
    while (population.getCount() > n)
        population.removeAt(population.getCount() - 1);
}

// The same for a document's population, through the document's operation;
// the modified flag stays as it was.
inline void keepFirstAgents(CVornixDoc& doc, int n)
{
    Array<Agent> kept = doc.population().agents();
    keepFirstAgents(kept, n);
    const bool modified = doc.IsModified();
    doc.loadPopulation(kept);
    doc.SetModifiedFlag(modified);
}
