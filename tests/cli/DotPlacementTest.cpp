// Where the system-size picture puts the runs' dots and their counts.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "plot/DotPlacement.h"

namespace {

// Every dot, read back at the precision its axis is labelled with, is the
// value that was run, and the series' dots at one value stay apart.
TEST(DotPlacement, EveryDotReadsAsTheValueThatWasRun)
{
    struct Case {
        std::vector<double> values;
        double unit;  // the axis's last labelled decimal
    };
    const Case cases[] = {
        {{0.10, 0.15, 0.20}, 0.01},
        {{0.1, 0.2, 0.3, 0.4}, 0.1},
        {{1, 2, 3}, 1},
        {{10, 20, 50, 100}, 10},
    };
    for (const Case& c : cases)
        for (std::size_t count = 1; count <= 24; ++count) {
            double gap = INFINITY;
            for (std::size_t n = 1; n < c.values.size(); ++n)
                gap = std::min(gap, c.values[n] - c.values[n - 1]);
            std::set<double> places;
            for (std::size_t k = 0; k < count; ++k) {
                const double offset = dotOffset(k, count, gap, false);
                places.insert(offset);
                for (std::size_t n = 0; n < c.values.size(); ++n) {
                    const double at = c.values[n] + offset;
                    EXPECT_NEAR(std::round(at / c.unit) * c.unit, c.values[n], 1e-9)
                        << "series " << k << " of " << count << " at " << c.values[n] << " is drawn at " << at;
                    for (std::size_t m = 0; m < c.values.size(); ++m) {
                        if (m != n) {
                            EXPECT_LT(std::fabs(at - c.values[n]), std::fabs(at - c.values[m]));
                        }
                    }
                }
            }
            EXPECT_EQ(places.size(), count) << "dots of different series on one another";
        }
    EXPECT_EQ(dotOffset(0, 3, INFINITY, false), 0.0) << "one value alone has no gap to spread within";
    EXPECT_LE(std::fabs(dotOffset(0, 5, 1.0, true)), 0.5) << "a category's dots stay in its own place";
}

// A count is put where no mean's line passes and no dot or count lies, and
// only where every place is crossed does it sit on the fewest crossings.
TEST(DotPlacement, CountsKeepOffTheLinesAndOneAnother)
{
    const double x = 100, y = 100, radius = 5, width = 20, height = 12;
    struct Case {
        const char* what;
        std::vector<PlacedSegment> lines;
    };
    const Case cases[] = {
        {"a level line through the dot", {{0, 100, 200, 100}}},
        {"a line rising through the dot", {{0, 150, 200, 50}}},
        {"a line falling through the dot", {{0, 50, 200, 150}}},
        {"an upright line beside the dot", {{110, 0, 110, 200}}},
        {"two lines crossing at the dot", {{0, 150, 200, 50}, {0, 50, 200, 150}}},
    };
    for (const Case& c : cases) {
        std::vector<PlacedBox> taken{{x - radius, y - radius, 2 * radius, 2 * radius}};
        const PlacedBox first = placeCount(x, y, radius, width, height, c.lines, taken);
        const PlacedBox second = placeCount(x, y, radius, width, height, c.lines, taken);
        for (const PlacedBox& box : {first, second}) {
            for (const PlacedSegment& s : c.lines)
                EXPECT_FALSE(crosses(s, box)) << c.what;
            EXPECT_FALSE(box.overlaps(taken.front())) << c.what << ": on the dot";
            EXPECT_LT(std::hypot(box.left + width / 2 - x, box.top + height / 2 - y), 3 * (radius + width))
                << c.what << ": far from its dot";
        }
        EXPECT_FALSE(first.overlaps(second)) << c.what << ": two counts on one another";
    }
    // Crossed wherever it goes: it still goes beside its dot, once.
    std::vector<PlacedSegment> everywhere;
    for (double at = 0; at <= 200; at += 3)
        everywhere.push_back({0, at, 200, at});
    std::vector<PlacedBox> taken;
    placeCount(x, y, radius, width, height, everywhere, taken);
    EXPECT_EQ(taken.size(), 1u);
}

}  // namespace
