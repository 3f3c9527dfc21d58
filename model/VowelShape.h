#pragma once

#include <vector>

#include "model/Synthesiser.h"

// The shape of a vowel system in the F1/F2' plane, whoever speaks it: its
// extent and a normalisation by it, its dispersion, and where it lies in the
// space the synthesiser can reach. Pure: nothing here draws or keeps state.

// Where a system's vowels lie: the mean and the standard deviation (over the
// vowels, divided by their number) of F1 and of F2', in Bark.
struct PerceptExtent {
    double f1Mean = 0.0;
    double f1Spread = 0.0;
    double f2PrimeMean = 0.0;
    double f2PrimeSpread = 0.0;
};

// The extent of these vowels; all NaN for none.
PerceptExtent perceptExtent(const std::vector<Percept>& vowels);

// Lobanov's speaker normalisation, carried back into Bark: each vowel's F1 and
// F2' as z-scores within its own system, then placed at the reference's mean
// and spread, so that two systems that differ only in where they sit and how
// far they spread come out the same. A dimension along which the system does
// not spread (one vowel, or all vowels at one F1) lands at the reference's
// mean.
std::vector<Percept> normalisedPercepts(const std::vector<Percept>& vowels, const PerceptExtent& reference);

// The dispersion energy of Liljencrants and Lindblom: the sum over pairs of
// vowels of 1 / d^2, d the perceptual distance sqrt(dF1^2 + lambda * dF2'^2).
// 0 for fewer than two vowels; infinite when two coincide; larger the more
// crowded the system.
double dispersionEnergy(const std::vector<Percept>& vowels, double lambda);

// The space the synthesiser can reach, seen in the F1/F2' plane, measured
// rather than assumed: the articulatory cube is sampled on a grid, every line
// of the grid traced through the plane, and from the centre of the samples
// each of a fan of rays goes as far as the farthest line it crosses. The
// outline is not convex: the front edge is hollow (the vowels between /i/
// and /a/ lie inside the straight line between them), which a convex hull
// would hide.
class ReachableSpace {
public:
    // steps: grid points per articulator; rays: points of the outline.
    explicit ReachableSpace(int steps = 41, int rays = 720);

    // The outline as a closed polygon, in the order of the rays' angles.
    const std::vector<Percept>& outline() const { return outline_; }

    // The smallest and largest F1 of the samples.
    double f1Min() const { return f1Min_; }
    double f1Max() const { return f1Max_; }

    // The largest and the smallest F2' reached at this F1 (on the grid's
    // lines); NaN where no articulation gives this F1.
    double frontEdge(double f1) const;
    double backEdge(double f1) const;

    // How far the vowel lies inside the outline, in the perceptual distance at
    // this lambda: the distance to the nearest point of the outline, negative
    // outside it.
    double edgeDistance(const Percept& vowel, double lambda) const;

    bool contains(const Percept& vowel) const;

private:
    double edgeAt(double f1, bool front) const;

    // Calls f(a, b) for every piece of a grid line: neighbouring grid points
    // along each articulator.
    template <typename F>
    void forEachGridLine(F&& f) const
    {
        const auto at = [&](int p, int h, int r) -> const Percept& {
            return grid_[(static_cast<std::size_t>(p) * steps_ + h) * steps_ + r];
        };
        for (int p = 0; p < steps_; ++p)
            for (int h = 0; h < steps_; ++h)
                for (int r = 0; r < steps_; ++r) {
                    if (p + 1 < steps_)
                        f(at(p, h, r), at(p + 1, h, r));
                    if (h + 1 < steps_)
                        f(at(p, h, r), at(p, h + 1, r));
                    if (r + 1 < steps_)
                        f(at(p, h, r), at(p, h, r + 1));
                }
    }

    int steps_ = 0;
    std::vector<Percept> grid_;
    double f1Min_ = 0.0, f1Max_ = 0.0;
    std::vector<Percept> outline_;
};

// How far a system keeps from the edges at the heights of its outermost
// vowels, in Bark of F2': the front gap is the front edge at the frontmost
// vowel's F1 less that vowel's F2', the back gap the backmost vowel's F2' less
// the back edge at its F1. NaN for a system without vowels.
struct EdgeGaps {
    double front = 0.0;
    double back = 0.0;
};

EdgeGaps edgeGaps(const std::vector<Percept>& vowels, const ReachableSpace& space);
