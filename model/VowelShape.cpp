#include "model/VowelShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double undefined = std::numeric_limits<double>::quiet_NaN();

// Below this a system does not spread along a dimension: its vowels differ
// there by rounding alone.
constexpr double noSpread = 1e-9;

double squaredDistance(const Percept& a, const Percept& b, double lambda)
{
    const double d1 = a.f1 - b.f1;
    const double d2 = a.f2Prime - b.f2Prime;
    return d1 * d1 + lambda * (d2 * d2);
}

// The distance from p to the segment from a to b, in a plane whose second
// axis is already weighted.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = dx * dx + dy * dy;
    double t = length > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = ax + t * dx - px;
    const double y = ay + t * dy - py;
    return std::sqrt(x * x + y * y);
}

}  // namespace

PerceptExtent perceptExtent(const std::vector<Percept>& vowels)
{
    if (vowels.empty())
        return PerceptExtent{undefined, undefined, undefined, undefined};
    const double n = static_cast<double>(vowels.size());
    double f1 = 0.0, f2 = 0.0;
    for (const Percept& v : vowels) {
        f1 += v.f1;
        f2 += v.f2Prime;
    }
    PerceptExtent e;
    e.f1Mean = f1 / n;
    e.f2PrimeMean = f2 / n;
    double s1 = 0.0, s2 = 0.0;
    for (const Percept& v : vowels) {
        s1 += (v.f1 - e.f1Mean) * (v.f1 - e.f1Mean);
        s2 += (v.f2Prime - e.f2PrimeMean) * (v.f2Prime - e.f2PrimeMean);
    }
    e.f1Spread = std::sqrt(s1 / n);
    e.f2PrimeSpread = std::sqrt(s2 / n);
    return e;
}

std::vector<Percept> normalisedPercepts(const std::vector<Percept>& vowels, const PerceptExtent& reference)
{
    const PerceptExtent own = perceptExtent(vowels);
    std::vector<Percept> out;
    out.reserve(vowels.size());
    for (const Percept& v : vowels) {
        const double z1 = own.f1Spread > noSpread ? (v.f1 - own.f1Mean) / own.f1Spread : 0.0;
        const double z2 = own.f2PrimeSpread > noSpread ? (v.f2Prime - own.f2PrimeMean) / own.f2PrimeSpread : 0.0;
        out.push_back(Percept{reference.f1Mean + z1 * reference.f1Spread,
                              reference.f2PrimeMean + z2 * reference.f2PrimeSpread});
    }
    return out;
}

double dispersionEnergy(const std::vector<Percept>& vowels, double lambda)
{
    double energy = 0.0;
    for (std::size_t i = 0; i < vowels.size(); ++i)
        for (std::size_t j = i + 1; j < vowels.size(); ++j)
            energy += 1.0 / squaredDistance(vowels[i], vowels[j], lambda);
    return energy;
}

ReachableSpace::ReachableSpace(int steps, int rays)
{
    steps = std::max(steps, 2);
    rays = std::max(rays, 3);
    // Every line of the grid, along each articulator in turn: the outline of
    // the space is the image of the cube's faces and folds, all of which these
    // lines cross.
    const double last = static_cast<double>(steps - 1);
    steps_ = steps;
    std::vector<Percept>& grid = grid_;
    grid.reserve(static_cast<std::size_t>(steps) * steps * steps);
    for (int p = 0; p < steps; ++p)
        for (int h = 0; h < steps; ++h)
            for (int r = 0; r < steps; ++r)
                grid.push_back(perceive(articulationToFormants(p / last, h / last, r / last)));
    f1Min_ = std::numeric_limits<double>::infinity();
    f1Max_ = -f1Min_;
    double centreF1 = 0.0, centreF2 = 0.0;
    for (const Percept& v : grid) {
        f1Min_ = std::min(f1Min_, v.f1);
        f1Max_ = std::max(f1Max_, v.f1);
        centreF1 += v.f1;
        centreF2 += v.f2Prime;
    }
    centreF1 /= static_cast<double>(grid.size());
    centreF2 /= static_cast<double>(grid.size());

    // From the centre, each ray goes as far as the farthest grid line it
    // crosses. The space is star-shaped about its centre, so that is where
    // the ray leaves it.
    const double pi = std::acos(-1.0);
    const double step = 2.0 * pi / rays;
    std::vector<double> reach(static_cast<std::size_t>(rays), 0.0);
    const auto angleOf = [&](const Percept& v) { return std::atan2(v.f1 - centreF1, v.f2Prime - centreF2); };
    const auto cross = [&](const Percept& a, const Percept& b) {
        const double from = angleOf(a);
        double span = angleOf(b) - from;
        if (span > pi)
            span -= 2.0 * pi;
        if (span < -pi)
            span += 2.0 * pi;
        const double low = std::min(from, from + span), high = std::max(from, from + span);
        for (int k = static_cast<int>(std::ceil((low + pi) / step - 0.5));
             k <= static_cast<int>(std::floor((high + pi) / step - 0.5)); ++k) {
            const double angle = -pi + (k + 0.5) * step;
            const double ux = std::cos(angle), uy = std::sin(angle);
            // centre + t u = a + s (b - a), by Cramer's rule.
            const double ex = b.f2Prime - a.f2Prime, ey = b.f1 - a.f1;
            const double wx = a.f2Prime - centreF2, wy = a.f1 - centreF1;
            const double det = ex * uy - ey * ux;
            if (det == 0.0)
                continue;
            const double t = (ex * wy - ey * wx) / det;
            const std::size_t ray = static_cast<std::size_t>((k % rays + rays) % rays);
            reach[ray] = std::max(reach[ray], t);
        }
    };
    forEachGridLine(cross);
    for (int k = 0; k < rays; ++k) {
        const double angle = -pi + (k + 0.5) * step;
        const double t = reach[static_cast<std::size_t>(k)];
        outline_.push_back(Percept{centreF1 + t * std::sin(angle), centreF2 + t * std::cos(angle)});
    }
}

double ReachableSpace::edgeAt(double f1, bool front) const
{
    // Read from the grid's own lines rather than from the outline, whose
    // chords cut the corners where the edges meet the high and low ones.
    double edge = undefined;
    const auto take = [&](const Percept& a, const Percept& b) {
        if (f1 < std::min(a.f1, b.f1) || f1 > std::max(a.f1, b.f1))
            return;
        double low = a.f2Prime, high = b.f2Prime;
        if (a.f1 != b.f1) {
            low = a.f2Prime + (f1 - a.f1) / (b.f1 - a.f1) * (b.f2Prime - a.f2Prime);
            high = low;
        }
        for (double f2 : {low, high})
            if (std::isnan(edge) || (front ? f2 > edge : f2 < edge))
                edge = f2;
    };
    forEachGridLine(take);
    return edge;
}

double ReachableSpace::frontEdge(double f1) const
{
    return edgeAt(f1, true);
}

double ReachableSpace::backEdge(double f1) const
{
    return edgeAt(f1, false);
}

bool ReachableSpace::contains(const Percept& vowel) const
{
    // Even-odd: a horizontal line from the vowel towards larger F2' crosses
    // the outline an odd number of times when the vowel is inside.
    bool inside = false;
    for (std::size_t i = 0, j = outline_.size() - 1; i < outline_.size(); j = i++) {
        const Percept& a = outline_[i];
        const Percept& b = outline_[j];
        if ((a.f1 > vowel.f1) != (b.f1 > vowel.f1) &&
            vowel.f2Prime < a.f2Prime + (vowel.f1 - a.f1) / (b.f1 - a.f1) * (b.f2Prime - a.f2Prime))
            inside = !inside;
    }
    return inside;
}

double ReachableSpace::edgeDistance(const Percept& vowel, double lambda) const
{
    if (std::isnan(vowel.f1) || std::isnan(vowel.f2Prime) || outline_.empty())
        return undefined;
    const double w = std::sqrt(lambda);
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < outline_.size(); ++i) {
        const Percept& a = outline_[i];
        const Percept& b = outline_[(i + 1) % outline_.size()];
        nearest = std::min(nearest, segmentDistance(vowel.f1, w * vowel.f2Prime, a.f1, w * a.f2Prime, b.f1,
                                                    w * b.f2Prime));
    }
    return contains(vowel) ? nearest : -nearest;
}

EdgeGaps edgeGaps(const std::vector<Percept>& vowels, const ReachableSpace& space)
{
    if (vowels.empty())
        return EdgeGaps{undefined, undefined};
    const auto byF2 = [](const Percept& a, const Percept& b) { return a.f2Prime < b.f2Prime; };
    const Percept& front = *std::max_element(vowels.begin(), vowels.end(), byF2);
    const Percept& back = *std::min_element(vowels.begin(), vowels.end(), byF2);
    return EdgeGaps{space.frontEdge(front.f1) - front.f2Prime, back.f2Prime - space.backEdge(back.f1)};
}
