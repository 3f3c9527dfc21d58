/*
 * Changes the agent array, then tells the partner choice, which holds its own copy of the
 * positions. Adding or removing one agent lets it keep the sums that still hold, while a move,
 * replacement or load drops them all.
 */
#include "model/Population.h"

#include <utility>

#include "model/ImitationGame.h"
#include "model/Simulation.h"

void Population::add(const Agent& agent)
{
    agentArray.append(agent);
    // Must follow the append: the newcomer is read from the array's end, and the change count must
    // have risen by exactly one.
    partners.appended(agentArray);
}

void Population::remove(int index)
{
    if (index < 0 || index >= agentArray.getCount())
        return;
    agentArray.removeAt(index);
    partners.removed(agentArray, index);
}

void Population::move(int index, double x, double y)
{
    Agent& agent = agentArray.at(index);
    agent.posX = x;
    agent.posY = y;
    // The moved agent's position enters the weights of every other speaker, so no row can be kept.
    partners.forget();
}

void Population::replace(int index, const Agent& agent)
{
    agentArray.at(index) = agent;
    partners.forget();
}

void Population::load(Array<Agent> agents)
{
    agentArray = std::move(agents);
    partners.forget();
}

int Population::choosePartner(Simulation& sim, int speaker)
{
    return partners.choose(sim, agentArray, speaker);
}

int Population::playGame(Simulation& sim, int speaker, int hearer)
{
    return playImitationGame(sim, agentArray.at(speaker), agentArray.at(hearer));
}

void Population::removeBadPhonemes(Simulation& sim)
{
    for (int i = 0; i < agentArray.getCount(); ++i)
        agentArray.at(i).removeBadPhonemes(sim);
}

bool Population::takeAddedPhoneme(int index, Phoneme& out)
{
    return agentArray.at(index).takeAddedPhoneme(out);
}
