#pragma once

// Where the system-size picture puts the runs' dots and their "×n" counts,
// in plain numbers so that the rules can be checked without drawing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// On a value axis the farthest dot lies at most this share of the smallest
// gap between values beside its value: read at the axis's precision, it is
// read as the value that was run (0.10 and 0.15 never look like 0.09 and
// 0.16). A category owns its whole gap, so there the dots spread wider.
inline constexpr double valueDotReach = 0.09;
inline constexpr double categoryDotReach = 0.3;

// How far the dots of the k-th of `count` series lie beside their value, so
// that runs of different series at one size do not hide one another; none
// where there is no gap to spread within.
inline double dotOffset(std::size_t k, std::size_t count, double gap, bool categories)
{
    if (count < 2 || !std::isfinite(gap) || !(gap > 0))
        return 0.0;
    const double reach = (categories ? categoryDotReach : valueDotReach) * gap;
    return (static_cast<double>(k) - static_cast<double>(count - 1) / 2.0) * (2.0 * reach / static_cast<double>(count - 1));
}

// A box and a stretch of line in the picture's pixels (y grows downwards).
struct PlacedBox {
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool overlaps(const PlacedBox& o) const
    {
        return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
    }
};
struct PlacedSegment {
    double x1, y1, x2, y2;
};

// Whether a stretch of line passes through a box: clipped to the box's
// columns, the part left spans some of its rows.
inline bool crosses(const PlacedSegment& s, const PlacedBox& b)
{
    double x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x2 < b.left || x1 > b.right())
        return false;
    const auto yAt = [&](double x) { return x2 > x1 ? y1 + (y2 - y1) * (x - x1) / (x2 - x1) : y1; };
    const double from = yAt(std::max(x1, b.left)), to = yAt(std::min(x2, b.right()));
    const double low = x2 > x1 ? std::min(from, to) : std::min(y1, y2);
    const double high = x2 > x1 ? std::max(from, to) : std::max(y1, y2);
    return high >= b.top && low <= b.bottom();
}

// The place of a count's label of size width x height beside its dot at
// (x, y) of the given radius: the first of the places around the dot that
// no line passes through and no label placed before takes; where every one
// is crossed, the one crossed least. The box is added to taken.
inline PlacedBox placeCount(double x, double y, double radius, double width, double height,
                            const std::vector<PlacedSegment>& lines, std::vector<PlacedBox>& taken)
{
    const double gap = radius + 2;
    const PlacedBox places[] = {
        {x + gap, y - height - gap / 2, width, height},  // right, above
        {x + gap, y + gap / 2, width, height},           // right, below
        {x - gap - width, y - height - gap / 2, width, height},
        {x - gap - width, y + gap / 2, width, height},
        {x - width / 2, y - gap - height, width, height},  // above
        {x - width / 2, y + gap, width, height},           // below
        {x + gap, y - height / 2, width, height},          // right
        {x - gap - width, y - height / 2, width, height},  // left
    };
    std::size_t best = 0, fewest = static_cast<std::size_t>(-1);
    for (std::size_t k = 0; k < sizeof places / sizeof places[0]; ++k) {
        std::size_t crossed = 0;
        for (const PlacedSegment& s : lines)
            crossed += crosses(s, places[k]) ? 1 : 0;
        for (const PlacedBox& b : taken)
            crossed += b.overlaps(places[k]) ? 1 : 0;
        if (crossed < fewest) {
            fewest = crossed;
            best = k;
        }
        if (crossed == 0)
            break;
    }
    taken.push_back(places[best]);
    return places[best];
}
