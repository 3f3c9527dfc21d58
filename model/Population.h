#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "model/Agent.h"
#include "model/Array.h"
#include "model/PartnerChoice.h"

class Simulation;

// The agents of one document, changed only through the operations below.
// Reading is free; every change is announced to the partner choice by the
// operation that makes it, so its running sums are right by construction and
// no caller has to remember to have them made anew. (With the simulation's
// self-checks on, a change that goes around these operations, through a
// const_cast say, ends the process at the next partner choice instead of
// changing the results silently.)
class Population {
public:
    Population() = default;
    // A population is copied with its agents; the copy makes its sums anew.
    Population(const Population& other) : agentArray(other.agentArray) {}
    Population& operator=(const Population& other)
    {
        if (this != &other)
            load(other.agentArray);
        return *this;
    }

    int getCount() const { return agentArray.getCount(); }
    const Agent& at(int index) const { return agentArray.at(index); }
    const Array<Agent>& agents() const { return agentArray; }

    // Appends an agent (a birth, Agent > Add, a record of a file).
    void add(const Agent& agent);
    // Removes agent index (a death, Agent > Remove); an index that names no
    // agent changes nothing.
    void remove(int index);
    // Puts agent index at (x, y).
    void move(int index, double x, double y);
    // Puts agent in the place of agent index.
    void replace(int index, const Agent& agent);
    // The whole population at once (a file opened, a new document).
    void load(Array<Agent> agents);
    void clear() { load(Array<Agent>()); }

    // Any other change to one agent: edit gets the agent to change. A change
    // of its position is seen and announced.
    template <typename Edit>
    void edit(int index, Edit&& change)
    {
        Agent& agent = agentArray.at(index);
        const auto x = std::bit_cast<std::uint64_t>(agent.posX);
        const auto y = std::bit_cast<std::uint64_t>(agent.posY);
        change(agent);
        if (std::bit_cast<std::uint64_t>(agent.posX) != x || std::bit_cast<std::uint64_t>(agent.posY) != y)
            partners.forget();
    }

    // The game cycle's changes, which leave every position as it is: the
    // partner of speaker (model/PartnerChoice), one imitation game, the
    // clean-up of every agent's bad vowels, and taking the notice of an
    // agent's newest vowel that the transcript shows.
    int choosePartner(Simulation& sim, int speaker);
    int playGame(Simulation& sim, int speaker, int hearer);
    void removeBadPhonemes(Simulation& sim);
    bool takeAddedPhoneme(int index, Phoneme& out);

    // Bytes held by the partner choice's sums, for the benchmarks.
    std::size_t partnerSumsMemory() const { return partners.memoryUsed(); }

private:
    Array<Agent> agentArray;
    PartnerChoice partners;
};
