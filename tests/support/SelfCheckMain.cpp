// The main of the test programs without a window: the engine's self-checks
// on (model/Simulation.h), so that a change to the population that goes
// around the document's operations fails a test instead of passing silently.
// Set before any test makes a Simulation; the runner processes the tests start
// inherit it.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("NOLVA_SELF_CHECKS", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
