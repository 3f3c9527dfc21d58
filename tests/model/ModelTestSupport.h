#pragma once

#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"
#include "model/Synthesiser.h"

#include <gtest/gtest.h>

#include <vector>

// Every model test starts like the program: parameters at start-up values,
// the generator in its start state, counters at 0.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetParametersToStartup();
        setRandomState(1);
        statistics = Statistics{};
    }

    // An agent with the given phonemes, formants kept in step.
    static Agent agentWith(const std::vector<Phoneme>& phonemes)
    {
        Agent a;
        for (const Phoneme& p : phonemes) {
            a.phonemes.append(p);
            a.formants.append(synthesise(p, false));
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
