#pragma once

#include "model/Simulation.h"
#include "tests/support/KeepAgents.h"
#include "tests/support/TempDirTest.h"

// Every test starts like the program: a simulation of its own with the
// generator in its start state, parameters at their start-up values, counters
// at 0, and its game log in a private directory.
class DocumentTest : public TempDirTest {
protected:
    Simulation sim;

    void SetUp() override
    {
        TempDirTest::SetUp();
        sim.log.setPath(path("Log.txt"));
    }

    void TearDown() override
    {
        sim.log.close();
        TempDirTest::TearDown();
    }
};
