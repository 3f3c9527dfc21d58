// Every state a run can reach is one it can keep in a checkpoint and take up
// again: reopened in another simulation and played on, it goes exactly where
// the run itself goes.

#include "DocumentTestSupport.h"

#include <functional>
#include <string>

#include "document/Checkpoint.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"

namespace {

// Brings a document into a given state, saves a checkpoint, opens it in a second simulation and
// plays both on in the same way. The two must then give the same checkpoint bytes and the same
// measurements, so anything the checkpoint failed to carry over shows as a difference once it has
// influenced play. Each state is a small function in a table, and the loop treats them all alike.
class CheckpointStates : public DocumentTest {
protected:
    // Births and deaths on, then a batch, a Single game and a step of
    // continuous play: every way of playing, from wherever the state is.
    static void playOn(CVornixDoc& doc)
    {
        Parameters& params = doc.simulation().params;
        params.chanceOfNewAgent = 0.05;
        params.chanceOfDying = 0.01;
        params.numberOfCycles = 300;
        doc.OnGamesMultiple();
        doc.OnGamesSingle();
        // Set directly, so that continuous play is on in both documents whatever the state left
        // there.
        doc.continuousPlay = 1;
        doc.continuousStep();
    }

    // Takes the first agent each time, so the index is valid as long as an agent is left. The
    // count may not exceed the population, which is 20 in a new document.
    static void removeAgents(CVornixDoc& doc, int count)
    {
        for (int i = 0; i < count; ++i)
            doc.removeAgent(0);
    }
};

TEST_F(CheckpointStates, EveryReachableStateGoesOnAsTheRunDoes)
{
    const struct {
        const char* name;
        std::function<void(CVornixDoc&, const std::string& scratch)> reach;
    } states[] = {
        {"before the first game", [](CVornixDoc&, const std::string&) {}},
        {"after many deaths",
         [](CVornixDoc& doc, const std::string&) {
             doc.simulation().params.chanceOfDying = 0.3;
             doc.simulation().params.numberOfCycles = 200;
             doc.OnGamesMultiple();
         }},
        {"twelve removals after a game",
         [](CVornixDoc& doc, const std::string&) {
             // After the removals 8 agents are left, so the speaker or hearer of the last game may
             // have an index that no longer exists, and the checkpoint must still hold it.
             doc.OnGamesSingle();
             removeAgents(doc, 12);
         }},
        {"one agent left after a game",
         [](CVornixDoc& doc, const std::string&) {
             doc.OnGamesSingle();
             removeAgents(doc, 19);
         }},
        {"no agents left after a game",
         [](CVornixDoc& doc, const std::string&) {
             // With nobody left, the games played afterwards start from an empty population, and
             // only births can fill it.
             doc.OnGamesSingle();
             removeAgents(doc, 20);
         }},
        {"no agents before any game", [](CVornixDoc& doc, const std::string&) { removeAgents(doc, 20); }},
        {"births and deaths under way, log and continuous play on, sound off",
         [](CVornixDoc& doc, const std::string&) {
             doc.simulation().params.chanceOfNewAgent = 0.1;
             doc.simulation().params.chanceOfDying = 0.05;
             doc.simulation().params.numberOfCycles = 500;
             doc.logGames = 1;
             doc.soundOn = 0;
             doc.OnGamesMultiple();
             doc.OnContinuous();
             doc.continuousStep();
         }},
        {"opened from a vowel-system file",
         [](CVornixDoc& doc, const std::string& scratch) {
             doc.simulation().params.numberOfCycles = 150;
             doc.OnGamesMultiple();
             std::string error;
             // A failed ASSERT leaves only this small function, not the test, so the loop would
             // still go on with the state as it then is.
             ASSERT_TRUE(doc.OnSaveDocument(scratch, error)) << error;
             ASSERT_TRUE(doc.OnOpenDocument(scratch, error)) << error;
         }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        // Every state gets simulations of its own, so no generator position or parameter carries
        // over from the one before. The two logs have different paths because both documents may
        // be logging games.
        Simulation runSim;
        runSim.log.setPath(path("run.log"));
        CVornixDoc run{runSim};
        run.OnNewDocument();
        state.reach(run, path("population.nolva"));

        std::string error;
        ASSERT_TRUE(run.OnSaveCheckpoint(path("state.nolvack"), error)) << error;
        Simulation reopenedSim;
        reopenedSim.log.setPath(path("reopened.log"));
        CVornixDoc reopened{reopenedSim};
        ASSERT_TRUE(reopened.OnOpenDocument(path("state.nolvack"), error)) << error;

        // Played on only after the checkpoint was saved and opened, so both start from the same
        // point.
        playOn(run);
        playOn(reopened);
        // The written checkpoint includes the random generator, so one draw too many on either
        // side is seen even if the populations happen to agree.
        EXPECT_EQ(writeCheckpoint(reopened.checkpoint()), writeCheckpoint(run.checkpoint()));
        EXPECT_EQ(measurementRow(reopened.measure()), measurementRow(run.measure()));
        runSim.log.close();
        reopenedSim.log.close();
    }
}

}  // namespace
