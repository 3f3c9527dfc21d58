// The population changes only through its operations, and each keeps the
// partner choice's running sums right by itself; a change that goes around
// them is caught by the self-checks instead of changing results silently.

#include "ModelTestSupport.h"
#include "model/PartnerChoice.h"
#include "model/Population.h"

#include <functional>

namespace {

class PopulationTest : public ModelTest {
public:
    using ModelTest::sim;

    void SetUp() override
    {
        for (int i = 0; i < 70; ++i)
            population.add(Agent(sim));
        sim.params.distanceImportance = 2.0;
        // Every speaker's sums made, so a stale one would be used.
        for (int s = 0; s < population.getCount(); ++s)
            population.choosePartner(sim, s);
    }

    // The population's choice against the plain sum over its agents as they
    // are now, for a spread of raw draws.
    void expectSameAsThePlainSum()
    {
        const int last = population.getCount() - 1;
        for (int speaker : {0, 1, 31, 32, last / 2, last}) {
            for (int raw = 0; raw <= randomMax; raw += 97) {
                sim.random.setState(stateBefore(raw));
                const int plain = choosePartnerDirectly(sim, population.agents(), speaker);
                sim.random.setState(stateBefore(raw));
                ASSERT_EQ(population.choosePartner(sim, speaker), plain)
                    << "speaker " << speaker << ", raw value " << raw;
            }
        }
    }

    Population population;
};

TEST_F(PopulationTest, EveryOperationKeepsThePartnerSumsRight)
{
    struct Change {
        const char* name;
        std::function<void(PopulationTest&)> apply;
    };
    const Change changes[] = {
        {"add", [](PopulationTest& t) { t.population.add(Agent(t.sim)); }},
        {"remove the first", [](PopulationTest& t) { t.population.remove(0); }},
        {"remove one in the second block", [](PopulationTest& t) { t.population.remove(40); }},
        {"remove a missing index", [](PopulationTest& t) { t.population.remove(1000); }},
        {"move", [](PopulationTest& t) { t.population.move(33, 9.5, 0.5); }},
        {"move onto another", [](PopulationTest& t) {
             t.population.move(2, t.population.at(5).posX, t.population.at(5).posY);
         }},
        {"replace", [](PopulationTest& t) { t.population.replace(10, Agent(1.0, 9.0, 0.03)); }},
        {"swap two by replacing", [](PopulationTest& t) {
             const Agent first = t.population.at(3);
             t.population.replace(3, t.population.at(60));
             t.population.replace(60, first);
         }},
        {"edit a position", [](PopulationTest& t) { t.population.edit(7, [](Agent& a) { a.posY = 0.25; }); }},
        {"edit a repertoire", [](PopulationTest& t) {
             t.population.edit(8, [](Agent& a) { a.addPhoneme('a', 0.5, 0.5, 0.5); });
         }},
        {"load", [](PopulationTest& t) {
             Array<Agent> agents;
             for (int i = 0; i < 50; ++i)
                 agents.append(Agent(t.sim));
             t.population.load(agents);
         }},
        {"copy", [](PopulationTest& t) {
             Population other;
             for (int i = 0; i < 45; ++i)
                 other.add(Agent(t.sim));
             t.population = other;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*this);
        expectSameAsThePlainSum();
    }
}

// What a careless caller would do: change an agent's place behind the
// population's back. With the self-checks on (as in every test program) the
// next partner choice stops the process and names the change.
TEST_F(PopulationTest, AChangeAroundTheOperationsIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim.selfChecks = true;
    // Either coordinate alone: a check of one would miss the other.
    const struct {
        const char* what;
        double Agent::*coordinate;
    } moves[] = {{"across", &Agent::posX}, {"up", &Agent::posY}};
    for (const auto& move : moves) {
        EXPECT_DEATH(
            {
                const_cast<Agent&>(population.at(12)).*move.coordinate = 0.5;
                population.choosePartner(sim, 0);
            },
            "partner choice: the sums do not match the population \\(agent 12 of 70")
            << move.what;
    }

    // Without them the stale sums are used silently: this is what the checks
    // are for.
    sim.selfChecks = false;
    const_cast<Agent&>(population.at(12)).posX = 0.5;
    int differing = 0;
    for (int raw = 0; raw <= randomMax; raw += 16) {
        sim.random.setState(stateBefore(raw));
        const int plain = choosePartnerDirectly(sim, population.agents(), 0);
        sim.random.setState(stateBefore(raw));
        differing += population.choosePartner(sim, 0) != plain;
    }
    EXPECT_GT(differing, 0);
}

TEST_F(PopulationTest, TheSelfChecksFollowTheEnvironment)
{
    // The test programs set NOLVA_SELF_CHECKS before the first test.
    EXPECT_TRUE(Simulation().selfChecks);
}

}  // namespace
