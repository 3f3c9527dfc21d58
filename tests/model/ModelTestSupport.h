#pragma once

#include "model/Agent.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The generator state whose next raw value is raw: the step
// state * 214013 + 2531011 inverted modulo 2^32. A partner choice's test
// sets it to make the one draw it wants.
inline std::uint32_t stateBefore(int raw)
{
    constexpr std::uint32_t inverseMultiplier = 3115528533u;  // 214013 * this = 1 modulo 2^32
    const std::uint32_t next = static_cast<std::uint32_t>(raw) << 16;
    return (next - 2531011u) * inverseMultiplier;
}

// Every model test starts like the program: a simulation of its own, with
// parameters at start-up values, the generator in its start state, counters
// at 0.
class ModelTest : public ::testing::Test {
protected:
    Simulation sim;

    // An agent of sim (two position draws) with the given phonemes, formants
    // kept in step.
    Agent agentWith(const std::vector<Phoneme>& phonemes)
    {
        Agent a(sim);
        for (const Phoneme& p : phonemes) {
            a.phonemes.append(p);
            a.formants.append(synthesise(p));
        }
        return a;
    }

    static Phoneme used(double position, double height, double rounding, int uses, int successes, char origin = 'D')
    {
        Phoneme p(origin, position, height, rounding);
        p.useCount = uses;
        p.successCount = successes;
        return p;
    }
};
