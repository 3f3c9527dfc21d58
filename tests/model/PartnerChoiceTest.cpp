/*
 * Checks that a partner chosen from stored running sums is the agent that the plain sum over the
 * weights gives for the same random draw. The comparisons put the generator in a known state with
 * stateBefore, choose once with the caches off and once with them on, and compare both the agent
 * and the state left behind. Around this the tests vary weights, positions, arrivals and
 * departures, keeping one choice object so that sums from before a change could show up as stale.
 * The rest covers populations too large for sums, a speaker alone, and the arithmetic behind
 * skipping pow.
 */
#include "ModelTestSupport.h"
#include "model/Array.h"
#include "model/Simulation.h"
#include "model/PartnerChoice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Public, so that the tables of cases below can arrange the population.
class PartnerChoiceTest : public ModelTest {
public:
    using ModelTest::sim;

    void makeAgents(int n)
    {
        // Nothing is announced to choice here. The new agents draw their positions from sim's
        // generator, so its state beforehand decides where they stand.
        population = Array<Agent>();
        for (int i = 0; i < n; ++i)
            population.append(Agent(sim));
    }

    void place(int i, double x, double y)
    {
        population.at(i).posX = x;
        population.at(i).posY = y;
    }

    // The choice made from the running sums against the plain sum of every
    // weight, for every raw value the partner draw can take.
    void expectSameForEveryDraw(const std::vector<int>& speakers, int rawStep = 1)
    {
        for (int speaker : speakers) {
            for (int raw = 0; raw <= randomMax; raw += rawStep) {
                sim.cachesEnabled = false;
                sim.random.setState(stateBefore(raw));
                const int plain = choice.choose(sim, population, speaker);
                sim.cachesEnabled = true;
                // The first choice has used up its draw, so the state is set again; otherwise the
                // two paths would answer different draws. The switch stays on when the helper
                // returns.
                sim.random.setState(stateBefore(raw));
                const int summed = choice.choose(sim, population, speaker);
                ASSERT_EQ(summed, plain) << "speaker " << speaker << ", raw value " << raw;
                // One step from stateBefore(raw) lands on raw * 65536, for example 65536 for raw
                // 1. A path that drew nothing would still be at the state set above.
                ASSERT_EQ(sim.random.state(), static_cast<std::uint32_t>(raw) << 16) << "one draw";
            }
        }
    }

    Array<Agent> population;
    PartnerChoice choice;
};

// The comparisons by draw rest on this helper, so it is checked by itself first.
TEST_F(PartnerChoiceTest, StateBeforeGivesTheWantedDraw)
{
    for (int raw : {0, 1, 12345, randomMax}) {
        sim.random.setState(stateBefore(raw));
        EXPECT_EQ(sim.random.next(), raw);
    }
}

TEST_F(PartnerChoiceTest, SameAgentAsThePlainSumForEveryDraw)
{
    struct Case {
        const char* name;
        double importance, threshold;
        std::function<void(PartnerChoiceTest&)> arrange;
    };
    const auto nothing = [](PartnerChoiceTest&) {};
    const Case cases[] = {
        {"start-up weights", 1.0, 0.0, nothing},
        {"every agent alike", 0.0, 0.0, nothing},
        {"softened", 2.5, 0.3, nothing},
        {"steep", 10.0, 0.0, nothing},
        {"far and faint", 10.0, 10.0, nothing},
        {"others on the speaker's spot", 1.0, 0.0,
         [](PartnerChoiceTest& t) {
             // Agents 30 and 40 stand at distance 0 from speaker 20, and with threshold 0 the base
             // 1 / (distance + threshold) divides by zero.
             t.place(30, t.population.at(20).posX, t.population.at(20).posY);
             t.place(40, t.population.at(20).posX, t.population.at(20).posY);
             t.place(5, 4.0, 4.0);  // two others on one spot: finite weights
             t.place(6, 4.0, 4.0);
         }},
        {"piled in the corners", 2.0, 0.5,
         [](PartnerChoiceTest& t) {
             // Every third agent goes to (10, 10) and the others to (0, 0), 15 against 30.
             // Distances of 0 are common, but the threshold of 0.5 keeps the base at 2 or less.
             for (int i = 0; i < t.population.getCount(); ++i)
                 t.place(i, i % 3 ? 0.0 : 10.0, i % 3 ? 0.0 : 10.0);
         }},
        {"a position that is not a number", 1.0, 0.0,
         [](PartnerChoiceTest& t) { t.place(10, std::numeric_limits<double>::quiet_NaN(), 1.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same state for each case gives the same starting places, so cases differ only in
        // weights and arrangement.
        sim.random.setState(1);
        makeAgents(45);  // two blocks of candidates and a part of a third
        c.arrange(*this);
        // The count is 45 in every case and the arrangement moves agents unannounced, so sums from
        // the case before are dropped by hand.
        choice.forget();
        sim.params.distanceImportance = c.importance;
        sim.params.distanceThreshold = c.threshold;
        expectSameForEveryDraw({0, 20, 44});
    }
}

TEST_F(PartnerChoiceTest, SumsFollowArrivalsAndDepartures)
{
    makeAgents(70);
    sim.params.distanceImportance = 2.0;
    // Every speaker chooses once before the first change, so that there are earlier sums which a
    // change could leave stale.
    for (int s = 0; s < population.getCount(); ++s)
        choice.choose(sim, population, s);

    struct Change {
        const char* name;
        std::function<void(PartnerChoiceTest&)> apply;
    };
    // The population changes first and choice is told afterwards, with the index the agent had
    // before it left.
    const auto removeAgent = [](int i) {
        return [i](PartnerChoiceTest& t) {
            t.population.removeAt(i);
            t.choice.removed(t.population, i);
        };
    };
    const auto appendAgent = [](PartnerChoiceTest& t) {
        t.population.append(Agent(t.sim));
        t.choice.appended(t.population);
    };
    // The changes build on one another: after two departures from 70 agents 68 are left, which
    // makes index 67 the last.
    const Change changes[] = {
        {"first agent leaves", removeAgent(0)},
        {"agent in the second block leaves", removeAgent(40)},
        {"last agent leaves", removeAgent(67)},
        {"newcomer", appendAgent},
        {"another newcomer", appendAgent},
        {"distance importance changed", [](PartnerChoiceTest& t) { t.sim.params.distanceImportance = 1.0; }},
        {"threshold changed", [](PartnerChoiceTest& t) { t.sim.params.distanceThreshold = 0.25; }},
        {"agent removed unannounced", [](PartnerChoiceTest& t) { t.population.removeAt(3); }},
        {"agent replaced unannounced",
         [](PartnerChoiceTest& t) {
             // One leaves and one arrives, so the count stays the same and cannot by itself reveal
             // the change.
             t.population.removeAt(3);
             t.population.append(Agent(t.sim));
         }},
        {"departure announced after one unannounced",
         [](PartnerChoiceTest& t) {
             // The count goes from 68 to 69 and back, while choice hears of a single departure.
             // Following that announcement alone would leave sums for 67 agents.
             t.population.append(Agent(t.sim));
             t.population.removeAt(5);
             t.choice.removed(t.population, 5);
         }},
        {"agents moved, sums forgotten",
         [](PartnerChoiceTest& t) {
             t.place(1, 5.0, 5.0);
             t.choice.forget();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*this);
        // Taken anew after each change, since the population grows and shrinks along the way.
        const int last = population.getCount() - 1;
        expectSameForEveryDraw({0, 1, 31, 32, 33, last / 2, last}, 7);
    }
}

TEST_F(PartnerChoiceTest, LargestPopulationsUseTheDirectSum)
{
    sim.params.distanceImportance = 2.0;
    for (int agents : {8192, 8193}) {
        SCOPED_TRACE(agents);
        makeAgents(agents);
        expectSameForEveryDraw({0, agents - 1}, 4099);
    }
    makeAgents(8193);
    // The helper left the caches on, so the zero below comes from the population's size and not
    // from the switch.
    choice.choose(sim, population, 0);
    EXPECT_EQ(choice.memoryUsed(), 0u);
}

TEST_F(PartnerChoiceTest, SpeakerAloneHasNoPartnerAndDrawsNothing)
{
    makeAgents(1);
    // Read after the agent is made, because placing it draws as well.
    const auto draws = sim.random.drawCount();
    EXPECT_EQ(choice.choose(sim, population, 0), -1);
    EXPECT_EQ(sim.random.drawCount(), draws);
}

// distanceImportance 1 skips pow: a proof over the bases the weights can have
// (distances 0 to 10 * sqrt(2), thresholds 0 to 10) and over random doubles
// of every magnitude that pow(x, 1) is x to the bit.
TEST(PartnerWeight, PowerOneGivesTheBaseToTheBit)
{
    // Read at run time, or the compiler folds pow(x, 1.0) into x itself.
    volatile double one = 1.0;
    // Compares bits because == would take 0.0 and -0.0 for equal.
    const auto same = [&one](double x) {
        return std::bit_cast<std::uint64_t>(std::pow(x, one)) == std::bit_cast<std::uint64_t>(x);
    };
    for (double threshold : {0.0, 1e-3, 0.3, 1.0, 10.0})
        for (int k = 0; k <= 150000; ++k) {
            // The distance k * 1e-4 runs from 0 to 15, past the longest possible, about 14.14.
            // With k and threshold both 0 the base is infinity.
            const double base = 1.0 / (k * 1e-4 + threshold);
            ASSERT_TRUE(same(base)) << base;
        }
    std::mt19937_64 bits(20240611);
    for (int k = 0; k < 1000000; ++k) {
        // Clearing the top bit drops the sign; the random exponent bits spread x over all
        // magnitudes, subnormal ones included.
        const double x = std::bit_cast<double>(bits() & 0x7FFFFFFFFFFFFFFFull);
        // An exponent of all ones gives infinity or NaN. Infinity has its own check below.
        if (std::isfinite(x)) {
            ASSERT_TRUE(same(x)) << x;
        }
    }
    // The ends of the range, which random bits would hardly ever hit.
    for (double x : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::max()})
        EXPECT_TRUE(same(x)) << x;
}

}  // namespace
