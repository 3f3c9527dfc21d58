/*
 * Checks that Array owns its elements and copies them by value: counts, order, independence of
 * copies, release of storage and bounds. Two helpers turn a list into an Array and an Array into a
 * std::vector, so a test can compare a whole sequence at once. Fragile, an element that counts its
 * live instances and can throw from its copy constructor, drives the failure test through static
 * counters, which are shared by the whole process and so must be put back after each round. The
 * last test expects a bad index to end the process and therefore makes the access in a child
 * process.
 */
#include "model/Array.h"
#include "model/Agent.h"
#include "model/Simulation.h"
#include "model/Parameters.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

Array<int> make(std::initializer_list<int> values)
{
    Array<int> a;
    for (int v : values)
        a.append(v);
    return a;
}

std::vector<int> contents(const Array<int>& a)
{
    std::vector<int> out;
    for (int k = 0; k < a.getCount(); ++k)
        out.push_back(a.at(k));
    return out;
}

TEST(Array, CreatedWithCountHoldsDefaults)
{
    // A count of 0 allocates nothing, whereas a count of 3 gives three elements that can be read
    // at once, without an append.
    const Array<int> empty(0);
    EXPECT_EQ(empty.getCount(), 0);
    EXPECT_FALSE(empty.hasStorage());

    const Array<FormantVector> three(3);
    EXPECT_EQ(three.getCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(three.at(k), FormantVector{});
}

TEST(Array, AppendCopiesTheValue)
{
    Array<Phoneme> a;
    Phoneme p('s', 0.1, 0.2, 0.3);
    a.append(p);
    // Changed only after the append: the array must still show 0.1, the value at the time of the
    // call.
    p.position = 0.9;
    ASSERT_EQ(a.getCount(), 1);
    EXPECT_EQ(a.at(0).position, 0.1);
    EXPECT_EQ(a.at(0).origin, 's');
}

TEST(Array, AppendOfOwnElement)
{
    Array<int> a = make({1, 2});
    // The argument lives in the array's own storage, so its value has to survive even if the
    // append must move to larger storage.
    a.append(a.at(0));
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 1}));
}

TEST(Array, RemoveAt)
{
    struct Case {
        std::initializer_list<int> before;
        int index;
        std::vector<int> after;
    };
    // An index outside 0 to count - 1 is ignored: 3 with three elements, -1, and 0 in an empty
    // array all leave the contents as they were.
    const Case cases[] = {
        {{10, 20, 30}, 1, {10, 30}}, {{10, 20, 30}, 0, {20, 30}}, {{10, 20, 30}, 2, {10, 20}},
        {{10}, 0, {}},               {{10}, 1, {10}},             {{10}, -1, {10}},
        {{}, 0, {}},                 {{10, 20, 30}, 3, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        Array<int> a = make(c.before);
        a.removeAt(c.index);
        EXPECT_EQ(contents(a), c.after) << "index " << c.index;
        // Storage goes with the last element: {10} without index 0 has none left, while {10} asked
        // to remove index 1 keeps both element and storage.
        EXPECT_EQ(a.hasStorage(), !c.after.empty());
    }
}

TEST(Array, AssignmentCopiesIndependently)
{
    Array<int> source = make({1, 2});
    Array<int> target = make({7, 8, 9});
    target = source;
    EXPECT_EQ(contents(target), (std::vector<int>{1, 2}));
    target.at(0) = 5;
    EXPECT_EQ(source.at(0), 1);

    // Assigning an empty array must also release the three-element array's old storage, not just
    // set the count to 0.
    target = Array<int>();
    EXPECT_EQ(target.getCount(), 0);
    EXPECT_FALSE(target.hasStorage());

    // Self-assignment, through a reference. An assignment that freed its own elements before
    // reading the source would lose 1 and 2 here.
    const Array<int>& alias = source;
    source = alias;
    EXPECT_EQ(contents(source), (std::vector<int>{1, 2}));
}

TEST(Array, AgentsCopyTheirRepertoires)
{
    Simulation sim;
    Array<Agent> population;
    Agent a(sim);
    a.addPhoneme('s', 0.1, 0.2, 0.3);
    population.append(a);
    // Added after the append, so the stored agent still has one phoneme. The change to the stored
    // agent below checks the other direction: the repertoire itself is copied, not shared.
    a.addPhoneme('D', 0.5, 0.5, 0.5);
    EXPECT_EQ(population.at(0).phonemeCount(), 1);
    population.at(0).phonemes.at(0).position = 0.7;
    EXPECT_EQ(a.phonemes.at(0).position, 0.1);
}

TEST(Array, RebuildingAgentStorageDrawsNothing)
{
    Simulation sim;
    Array<Agent> population;
    for (int i = 0; i < 3; ++i)
        population.append(Agent(sim));
    // A new simulation has its draw counter at 0, so the count is taken from there: three agents
    // at two draws each make 6.
    std::uint64_t before = 0;
    EXPECT_EQ(sim.random.drawCount() - before, 6u);  // posX and posY of each new agent

    before = sim.random.drawCount();
    // Copying an agent must keep its position instead of drawing a new one; otherwise the number
    // of times storage is rebuilt would alter the random sequence of a run. Index 1 is removed
    // from four agents, so the appended copy of the first ends up at index 2.
    const Agent first = population.at(0);
    population.append(first);
    population.removeAt(1);
    Array<Agent> copy;
    copy = population;
    EXPECT_EQ(sim.random.drawCount() - before, 0u);
    EXPECT_EQ(copy.at(2).posX, first.posX);
}

TEST(Array, LongRunsOfAppendsAndRemovalsKeepTheOrder)
{
    Array<int> a;
    std::vector<int> expected;
    for (int v = 0; v < 1000; ++v) {
        a.append(v);
        expected.push_back(v);
    }
    // Removals from the front, the middle and the end, until nothing is left.
    for (int k = 0; !expected.empty(); ++k) {
        // Multiplying by 7919 scatters the removals without a random generator: k = 0 removes
        // index 0 of 1000, k = 1 removes 7919 % 999 = 926, k = 2 removes 15838 % 998 = 868.
        const int i = static_cast<int>((k * 7919) % expected.size());
        a.removeAt(i);
        expected.erase(expected.begin() + i);
        // The full comparison is made at every hundredth removal, and at each one once fewer than
        // 10 elements remain, where the array runs empty.
        if (k % 100 == 0 || expected.size() < 10) {
            ASSERT_EQ(contents(a), expected) << "after " << k + 1 << " removals";
        }
    }
    EXPECT_FALSE(a.hasStorage());
}

// An element whose copy can be made to fail after a given number of copies,
// and that counts how many of it are alive, so a test sees both a change
// that was not undone and an element that was never destroyed.
struct Fragile {
    static inline int copiesLeft = -1;  // -1: copies never fail
    static inline int alive = 0;

    int value = 0;

    explicit Fragile(int v = 0) : value(v) { ++alive; }
    Fragile(const Fragile& other) : value(other.value)
    {
        // Throws before alive is raised: the destructor does not run for an object whose
        // constructor threw, so counting it would leave alive one too high.
        if (copiesLeft == 0)
            throw std::runtime_error("copy failed");
        if (copiesLeft > 0)
            --copiesLeft;
        ++alive;
    }
    // Assignment neither counts nor fails. As the copy constructor is declared there is no
    // implicit move constructor, so constructing from a temporary Fragile counts as a copy too.
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --alive; }
};

std::vector<int> values(const Array<Fragile>& a)
{
    std::vector<int> out;
    for (int k = 0; k < a.getCount(); ++k)
        out.push_back(a.at(k).value);
    return out;
}

TEST(Array, AFailedCopyLeavesTheArrayAsItWas)
{
    // Storage grows by doubling: three appends leave room for a fourth, four
    // fill it.
    struct Case {
        const char* change;
        std::vector<int> start;
        int copies;  // the copies the change makes
        std::function<void(Array<Fragile>& target, const Array<Fragile>& other)> run;
    };
    // The counts follow from the storage: growing from four elements copies those four and the new
    // one, 5 in all, and assignment copies the four elements of other. Fragile(9) itself is built
    // from an int and uses up no copy.
    const Case cases[] = {
        {"append into spare storage", {1, 2, 3}, 1, [](Array<Fragile>& a, const Array<Fragile>&) { a.append(Fragile(9)); }},
        {"append that grows the storage", {1, 2, 3, 4}, 5,
         [](Array<Fragile>& a, const Array<Fragile>&) { a.append(Fragile(9)); }},
        {"append of an own element", {1, 2, 3, 4}, 5,
         [](Array<Fragile>& a, const Array<Fragile>&) { a.append(a.at(1)); }},
        {"assignment", {1, 2, 3}, 4, [](Array<Fragile>& a, const Array<Fragile>& other) { a = other; }},
    };
    for (const Case& c : cases) {
        // Fail at every copy the change makes, the first and the last included.
        for (int failAt = 0; failAt < c.copies; ++failAt) {
            SCOPED_TRACE(std::string(c.change) + ", copy " + std::to_string(failAt) + " fails");
            {
                Array<Fragile> target;
                Array<Fragile> other;
                for (int v : c.start)
                    target.append(Fragile(v));
                for (int v : {7, 8, 9, 10})
                    other.append(Fragile(v));
                const int aliveBefore = Fragile::alive;

                // Lets failAt copies succeed and makes the next one throw. If the change made
                // fewer copies than the case states, the last round would not throw and the check
                // of threw would fail.
                Fragile::copiesLeft = failAt;
                bool threw = false;
                try {
                    c.run(target, other);
                } catch (const std::runtime_error&) {
                    threw = true;
                }
                // Back to -1 before anything else is built; left at 0, the appends that set up the
                // next round would throw outside the try block.
                Fragile::copiesLeft = -1;

                EXPECT_TRUE(threw);
                EXPECT_EQ(values(target), c.start);
                // Same number as before the change, so partly made copies were destroyed and no
                // old element was lost; with three and four elements that is 7.
                EXPECT_EQ(Fragile::alive, aliveBefore);
                EXPECT_EQ(values(other), (std::vector<int>{7, 8, 9, 10}));
            }
            EXPECT_EQ(Fragile::alive, 0);
        }
    }

    // A removal moves the later elements down in place: it copies nothing,
    // so it cannot fail.
    {
        Array<Fragile> target;
        for (int v : {1, 2, 3})
            target.append(Fragile(v));
        Fragile::copiesLeft = 0;
        target.removeAt(1);
        Fragile::copiesLeft = -1;
        EXPECT_EQ(values(target), (std::vector<int>{1, 3}));
    }
    EXPECT_EQ(Fragile::alive, 0);

    // A copy that fails while a new array is being made leaves nothing behind.
    Array<Fragile> source;
    source.append(Fragile(1));
    source.append(Fragile(2));
    // With 0 the first element fails; with 1 the second fails after the first was copied, and that
    // copy must be destroyed again for alive to return to the 2 of source.
    for (int failAt : {0, 1}) {
        Fragile::copiesLeft = failAt;
        EXPECT_THROW({ const Array<Fragile> copy(source); }, std::runtime_error);
        Fragile::copiesLeft = -1;
        EXPECT_EQ(Fragile::alive, 2);
    }
}

using ArrayDeathTest = ::testing::Test;

TEST_F(ArrayDeathTest, BadIndexEndsTheProcess)
{
    struct Case {
        int count, index;
        const char* message;
    };
    // The message gives the count as the maximum, not the last valid index, so index 5 of 5 is
    // already out of range.
    const Case cases[] = {
        {0, 0, "^Foute array index 0 van maximum: 0\n$"},
        {5, 7, "^Foute array index 7 van maximum: 5\n$"},
        {5, 5, "^Foute array index 5 van maximum: 5\n$"},
        {2, -1, "^Foute array index -1 van maximum: 2\n$"},
    };
    for (const Case& c : cases) {
        Array<int> a(c.count);
        EXPECT_EXIT(a.at(c.index), ::testing::ExitedWithCode(255), c.message);
        // The const overload of at has its own bounds check to prove, with the same message and
        // exit code.
        const Array<int>& constant = a;
        EXPECT_EXIT(constant.at(c.index), ::testing::ExitedWithCode(255), c.message);
    }
}

}  // namespace
