#pragma once

#include "document/GameLog.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"
#include "tests/support/KeepAgents.h"
#include "tests/support/TempDirTest.h"

// Every test starts like the program: generator in its start state,
// parameters at their start-up values, counters at 0, and a game log of its
// own in a private directory.
class DocumentTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        resetParametersToStartup();
        setRandomState(1);
        statistics = Statistics{};
        GameLog::instance().setPath(path("Log.txt"));
    }

    void TearDown() override
    {
        GameLog::instance().close();
        TempDirTest::TearDown();
    }
};
