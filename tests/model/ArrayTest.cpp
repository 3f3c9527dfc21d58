#include "model/Array.h"
#include "model/Agent.h"
#include "model/Parameters.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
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
    p.position = 0.9;
    ASSERT_EQ(a.getCount(), 1);
    EXPECT_EQ(a.at(0).position, 0.1);
    EXPECT_EQ(a.at(0).origin, 's');
}

TEST(Array, AppendOfOwnElement)
{
    Array<int> a = make({1, 2});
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
    const Case cases[] = {
        {{10, 20, 30}, 1, {10, 30}}, {{10, 20, 30}, 0, {20, 30}}, {{10, 20, 30}, 2, {10, 20}},
        {{10}, 0, {}},               {{10}, 1, {10}},             {{10}, -1, {10}},
        {{}, 0, {}},                 {{10, 20, 30}, 3, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        Array<int> a = make(c.before);
        a.removeAt(c.index);
        EXPECT_EQ(contents(a), c.after) << "index " << c.index;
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

    target = Array<int>();
    EXPECT_EQ(target.getCount(), 0);
    EXPECT_FALSE(target.hasStorage());

    const Array<int>& alias = source;
    source = alias;
    EXPECT_EQ(contents(source), (std::vector<int>{1, 2}));
}

TEST(Array, AgentsCopyTheirRepertoires)
{
    resetParametersToStartup();
    setRandomState(1);
    Array<Agent> population;
    Agent a;
    a.addPhoneme('s', 0.1, 0.2, 0.3);
    population.append(a);
    a.addPhoneme('D', 0.5, 0.5, 0.5);
    EXPECT_EQ(population.at(0).phonemeCount(), 1);
    population.at(0).phonemes.at(0).position = 0.7;
    EXPECT_EQ(a.phonemes.at(0).position, 0.1);
}

TEST(Array, RebuildingAgentStorageDrawsNothing)
{
    resetParametersToStartup();
    setRandomState(1);
    std::uint64_t before = randomDrawCount();
    Array<Agent> population(3);
    EXPECT_EQ(randomDrawCount() - before, 6u);  // posX and posY of each new agent

    before = randomDrawCount();
    const Agent first = population.at(0);
    population.append(first);
    population.removeAt(1);
    Array<Agent> copy;
    copy = population;
    EXPECT_EQ(randomDrawCount() - before, 0u);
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
        const int i = static_cast<int>((k * 7919) % expected.size());
        a.removeAt(i);
        expected.erase(expected.begin() + i);
        if (k % 100 == 0 || expected.size() < 10) {
            ASSERT_EQ(contents(a), expected) << "after " << k + 1 << " removals";
        }
    }
    EXPECT_FALSE(a.hasStorage());
}

// An element whose copy fails on demand. It has no move of its own, so the
// array copies it whenever it needs new storage.
struct Fragile {
    static inline int copiesBeforeFailure = -1;  // -1: copies never fail
    int value = 0;

    Fragile(int v = 0) : value(v) {}
    Fragile(const Fragile& other) : value(other.value)
    {
        if (copiesBeforeFailure == 0)
            throw std::runtime_error("copy failed");
        if (copiesBeforeFailure > 0)
            --copiesBeforeFailure;
    }
    Fragile& operator=(const Fragile&) = default;
};

TEST(Array, FailedAppendLeavesTheArrayAsItWas)
{
    // Every size around the points where storage grows, and a failure at
    // every copy an append makes.
    for (int n = 0; n <= 9; ++n) {
        for (int failAt = 0; failAt <= n; ++failAt) {
            Fragile::copiesBeforeFailure = -1;
            Array<Fragile> a;
            for (int v = 0; v < n; ++v)
                a.append(Fragile(v));
            Fragile::copiesBeforeFailure = failAt;
            bool failed = false;
            try {
                a.append(Fragile(100));
            } catch (const std::runtime_error&) {
                failed = true;
            }
            Fragile::copiesBeforeFailure = -1;
            ASSERT_EQ(a.getCount(), failed ? n : n + 1) << n << " elements, copy " << failAt << " fails";
            for (int v = 0; v < n; ++v)
                ASSERT_EQ(a.at(v).value, v) << n << " elements, copy " << failAt << " fails";
            a.append(Fragile(200));
            EXPECT_EQ(a.at(a.getCount() - 1).value, 200);
        }
    }
}

using ArrayDeathTest = ::testing::Test;

TEST_F(ArrayDeathTest, BadIndexEndsTheProcess)
{
    struct Case {
        int count, index;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, "^Foute array index 0 van maximum: 0\n$"},
        {5, 7, "^Foute array index 7 van maximum: 5\n$"},
        {5, 5, "^Foute array index 5 van maximum: 5\n$"},
        {2, -1, "^Foute array index -1 van maximum: 2\n$"},
    };
    for (const Case& c : cases) {
        Array<int> a(c.count);
        EXPECT_EXIT(a.at(c.index), ::testing::ExitedWithCode(255), c.message);
        const Array<int>& constant = a;
        EXPECT_EXIT(constant.at(c.index), ::testing::ExitedWithCode(255), c.message);
    }
}

}  // namespace
