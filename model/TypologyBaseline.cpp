/*
 * Builds vowel systems by chance and sums up how they compare with the world's languages. One
 * seeded generator feeds everything: points are drawn by rejection, gathered into systems, and for
 * the second kind pushed apart step by step. Both kinds then pass through the same measuring code,
 * which averages the shares and takes medians of the distances, dispersion and gaps. As the
 * generator's state carries over from draw to draw, the order of the calls is part of the result.
 */
#include "model/TypologyBaseline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Random.h"

namespace {

constexpr double undefined = std::numeric_limits<double>::quiet_NaN();

// A uniform value in [0, 1) with 30 bits: two raw draws, the first the high
// half.
double fineDraw(Random& random)
{
    // Two statements, because the order of two calls inside one expression is unspecified and
    // swapping them would change the value.
    const double high = random.next();
    const double low = random.next();
    return (high * randomRange + low) / (static_cast<double>(randomRange) * randomRange);
}

// What vowel i adds to the energy, at its position p.
double energyOf(const std::vector<Percept>& vowels, std::size_t i, const Percept& p, double lambda)
{
    double energy = 0.0;
    for (std::size_t j = 0; j < vowels.size(); ++j) {
        if (j == i)
            continue;
        const double d1 = p.f1 - vowels[j].f1;
        const double d2 = p.f2Prime - vowels[j].f2Prime;
        energy += 1.0 / (d1 * d1 + lambda * (d2 * d2));
    }
    return energy;
}

// NaN values go first, since they would break the ordering std::sort relies on. An even count
// takes the mean of the middle two: 1, 2, 4, 10 gives (2 + 4) / 2 = 3.
double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty())
        return undefined;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

Percept randomReachablePercept(const ReachableSpace& space, Random& random)
{
    double f2Min = std::numeric_limits<double>::infinity(), f2Max = -f2Min;
    for (const Percept& p : space.outline()) {
        f2Min = std::min(f2Min, p.f2Prime);
        f2Max = std::max(f2Max, p.f2Prime);
    }
    // Rejecting points of the bounding box keeps the accepted ones uniform over the space. The
    // number of draws used varies with the rejections, which shifts all later draws.
    for (;;) {
        const double f1 = space.f1Min() + (space.f1Max() - space.f1Min()) * fineDraw(random);
        const double f2 = f2Min + (f2Max - f2Min) * fineDraw(random);
        const Percept p{f1, f2};
        if (space.contains(p))
            return p;
    }
}

std::vector<Percept> randomSystem(int size, const ReachableSpace& space, Random& random)
{
    std::vector<Percept> vowels;
    for (int k = 0; k < size; ++k)
        vowels.push_back(randomReachablePercept(space, random));
    return vowels;
}

std::vector<Percept> dispersedSystem(int size, const ReachableSpace& space, double lambda, Random& random)
{
    std::vector<Percept> vowels = randomSystem(size, space, random);
    // Moves are made in the plane where the perceptual distance is
    // Euclidean, F2' scaled by sqrt(lambda); a vowel pushed against the edge
    // slides along it by trying directions turned away from the push.
    const double w = std::sqrt(lambda);
    const double pi = std::acos(-1.0);
    // Straight along the push first, then 30, 60 and 90 degrees to either side; the first turn
    // that lowers the energy is taken, not the best one.
    const double turns[] = {0.0, pi / 6, -pi / 6, pi / 3, -pi / 3, pi / 2, -pi / 2};
    constexpr double firstStep = 0.5, lastStep = 1e-4;
    constexpr int mostRounds = 2000;
    double step = firstStep;
    for (int round = 0; round < mostRounds && step > lastStep; ++round) {
        bool moved = false;
        for (std::size_t i = 0; i < vowels.size(); ++i) {
            double push1 = 0.0, push2 = 0.0;
            for (std::size_t j = 0; j < vowels.size(); ++j) {
                if (j == i)
                    continue;
                const double d1 = vowels[i].f1 - vowels[j].f1;
                const double d2 = w * (vowels[i].f2Prime - vowels[j].f2Prime);
                const double d = d1 * d1 + d2 * d2;
                // d is already the squared distance, so this is the downhill gradient of 1/d
                // without its factor 2, which doesn't matter because only the direction is used.
                push1 += d1 / (d * d);
                push2 += d2 / (d * d);
            }
            const double length = std::sqrt(push1 * push1 + push2 * push2);
            // Skips a lone vowel or one whose pushes cancel. Written as a negation so that it also
            // skips a NaN length, which coinciding vowels give through 0/0.
            if (!(length > 0.0))
                continue;
            const double before = energyOf(vowels, i, vowels[i], lambda);
            for (double turn : turns) {
                const double u1 = (push1 * std::cos(turn) - push2 * std::sin(turn)) / length;
                const double u2 = (push1 * std::sin(turn) + push2 * std::cos(turn)) / length;
                // Dividing by w turns the step back into unscaled F2', so lambda must be above 0.
                const Percept next{vowels[i].f1 + step * u1, vowels[i].f2Prime + step * u2 / w};
                if (space.contains(next) && energyOf(vowels, i, next, lambda) < before) {
                    // Updated in place: the vowels after i in this round already react to the new
                    // position.
                    vowels[i] = next;
                    moved = true;
                    break;
                }
            }
        }
        // The step shrinks only after a round in which no vowel moved. From 0.5, thirteen such
        // rounds bring it to about 0.00006, below lastStep, and end the search.
        if (!moved)
            step /= 2.0;
    }
    return vowels;
}

BaselineFigures baselineFigures(const std::vector<std::vector<Percept>>& systems, const WorldInventories& world,
                                double lambda)
{
    BaselineFigures f;
    f.systems = static_cast<int>(systems.size());
    std::vector<double> closest, normalised, dispersion, front, back;
    double configurationShares = 0.0, structureShares = 0.0;
    for (const std::vector<Percept>& percepts : systems) {
        // Without an articulation the system's regions are those it sounds like.
        SystemVowels system;
        system.percepts = percepts;
        for (const Percept& p : percepts)
            system.regions.push_back(soundRegion(p, lambda));
        const TypologyComparison c = compareWithWorld(system, world, lambda, 1);
        configurationShares += c.configurationShare;
        structureShares += c.structureShare;
        f.attested += c.sameConfigurationLanguages > 0;
        // An empty list gives NaN, which median drops, so such a system doesn't count towards this
        // figure.
        closest.push_back(c.closest.empty() ? undefined : c.closest.front().distance);
        normalised.push_back(c.closestNormalised.empty() ? undefined : c.closestNormalised.front().distance);
        dispersion.push_back(c.dispersion);
        front.push_back(c.gaps.front);
        back.push_back(c.gaps.back);
    }
    const double n = static_cast<double>(systems.size());
    f.configurationShare = systems.empty() ? undefined : configurationShares / n;
    f.structureShare = systems.empty() ? undefined : structureShares / n;
    f.closestDistance = median(closest);
    f.closestNormalisedDistance = median(normalised);
    f.dispersion = median(dispersion);
    f.frontGap = median(front);
    f.backGap = median(back);
    return f;
}

TypologyBaseline typologyBaseline(int size, const WorldInventories& world, double lambda, std::uint32_t seed,
                                  int randomSystems, int dispersedSystems)
{
    TypologyBaseline b;
    b.size = size;
    b.lambda = lambda;
    b.seed = seed;
    Random random;
    random.setState(seed);
    std::vector<std::vector<Percept>> systems;
    for (int k = 0; k < randomSystems; ++k)
        systems.push_back(randomSystem(size, world.reachableSpace(), random));
    b.random = baselineFigures(systems, world, lambda);
    systems.clear();
    // These starts continue the same random sequence, so changing randomSystems changes the
    // dispersed systems too.
    for (int k = 0; k < dispersedSystems; ++k)
        systems.push_back(dispersedSystem(size, world.reachableSpace(), lambda, random));
    b.dispersed = baselineFigures(systems, world, lambda);
    return b;
}
