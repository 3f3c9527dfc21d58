#pragma once

#include <limits>

// Counts that grow with the games played (ages, uses, the counters of the
// statistics, the games themselves) stop at the largest value their type
// holds instead of wrapping: a run long enough to get there keeps a count
// that is merely too small, never a negative one. No run short of that
// limit sees any difference.
template <typename Count>
constexpr Count countUp(Count count)
{
    return count < std::numeric_limits<Count>::max() ? count + 1 : count;
}

template <typename Count>
constexpr Count countDown(Count count)
{
    return count > std::numeric_limits<Count>::min() ? count - 1 : count;
}

// a + b for counts of 0 or more, stopping at the largest int.
constexpr int addCounts(int a, int b)
{
    return b > std::numeric_limits<int>::max() - a ? std::numeric_limits<int>::max() : a + b;
}
