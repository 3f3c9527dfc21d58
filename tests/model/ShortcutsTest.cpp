// The shortcuts of the merge check and of recognition decide exactly as the
// plain square roots do: "closer than" on squared distances, the threshold
// kept between games, pairs known to be apart. The caches' switch turns them
// off, and the plain path is the reference.

#include "ModelTestSupport.h"
#include "model/Simulation.h"
#include "model/DistanceLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Squared distances on both sides of limit * limit: the neighbours of the
// square, of the squares of the limit's neighbours and of the bounds the
// shortcut uses, and a spread further out.
std::vector<double> squaresAround(double limit)
{
    std::vector<double> centres = {limit * limit, limit * limit * (1 - 0x1p-40), limit * limit * (1 + 0x1p-40)};
    double below = limit;
    double above = limit;
    for (int k = 0; k < 4; ++k) {
        below = std::nextafter(below, -infinity);
        above = std::nextafter(above, infinity);
        centres.push_back(below * below);
        centres.push_back(above * above);
    }
    std::vector<double> squares = {0.0, -0.0, -1.0, 1e-320, infinity, -infinity, nan, 1.0, 1e300};
    for (double centre : centres) {
        double down = centre;
        double up = centre;
        for (int k = 0; k < 40; ++k) {
            squares.push_back(down);
            squares.push_back(up);
            down = std::nextafter(down, -infinity);
            up = std::nextafter(up, infinity);
        }
    }
    for (double f = 0.5; f < 2.0; f += 0.01)
        squares.push_back(limit * limit * f);
    return squares;
}

TEST(DistanceLimit, DecidesAsTheSquareRootDoes)
{
    std::vector<double> limits = {articulatoryMergeDistance, 100.0, 1.0, 0.0, -0.0, -1.0, infinity, -infinity, nan,
                                  0x1p-400, std::nextafter(0x1p-400, 0.0), 0x1p400, std::nextafter(0x1p400, infinity),
                                  1e-300, 1e300, 5e-324};
    for (double noise : {0.001, 0.05, 0.1, 0.15, 0.2, 0.3, 0.5, 0.9, 0.999, 1.0})
        limits.push_back(mergeThreshold(noise));
    std::mt19937_64 draw(17);
    std::uniform_real_distribution<double> unit(0.0, 4.0);
    for (int k = 0; k < 20; ++k)
        limits.push_back(unit(draw));

    long long wrong = 0;
    for (double limit : limits) {
        const DistanceLimit closer(limit);
        for (double squared : squaresAround(limit)) {
            const bool expected = std::sqrt(squared) < limit;
            if (closer.closer(squared) != expected && ++wrong < 10)
                ADD_FAILURE() << "limit " << limit << " squared " << squared << ": expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

class Shortcuts : public ModelTest {
protected:
    void TearDown() override { sim.cachesEnabled = true; }

    // Every vowel and counter the agent holds, doubles to the bit.
    static std::string describe(const Agent& a)
    {
        std::string s;
        char line[160];
        for (int k = 0; k < a.phonemeCount(); ++k) {
            const Phoneme& p = a.phonemes.at(k);
            std::snprintf(line, sizeof line, "%c %a %a %a %d %d\n", p.origin, p.position, p.height, p.rounding,
                          p.useCount, p.successCount);
            s += line;
        }
        std::snprintf(line, sizeof line, "recognised %d at %a\n", a.recognisedPhoneme, a.recognitionDistance);
        return s + line;
    }

    static void place(Agent& a, int k, double position, double height, double rounding)
    {
        Phoneme& p = a.phonemes.at(k);
        p.position = position;
        p.height = height;
        p.rounding = rounding;
        a.formants.at(k) = synthesise(p);
    }
};

// Random repertoires, merged again and again as vowels move (also from
// outside the agent), are added, and the noise and lambda change; some
// vowels stand a few units in the last place from the articulatory limit.
TEST_F(Shortcuts, MergesAsThePlainCheck)
{
    std::mt19937_64 draw(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long long merges = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<Phoneme> phonemes;
        const int count = 2 + static_cast<int>(unit(draw) * 10);
        for (int k = 0; k < count; ++k)
            phonemes.push_back(used(unit(draw), unit(draw), unit(draw), static_cast<int>(unit(draw) * 9),
                                    static_cast<int>(unit(draw) * 5)));
        sim.params.formantNoise = 0.02 + unit(draw) * 0.2;
        sim.params.lambda = 0.3;
        Agent fast = agentWith(phonemes);
        Agent plain = fast;
        for (int step = 0; step < 12; ++step) {
            sim.cachesEnabled = true;
            const int fastMerges = fast.mergePhonemes(sim);
            sim.cachesEnabled = false;
            const int plainMerges = plain.mergePhonemes(sim);
            ASSERT_EQ(fastMerges, plainMerges) << "round " << round << " step " << step;
            ASSERT_EQ(describe(fast), describe(plain)) << "round " << round << " step " << step;
            merges += fastMerges;

            // The same change to both.
            const double what = unit(draw);
            const int k = static_cast<int>(unit(draw) * fast.phonemeCount());
            if (what < 0.4 && fast.phonemeCount() > 1) {
                // Right at the articulatory limit from another vowel.
                const int other = (k + 1) % fast.phonemeCount();
                const Phoneme& o = fast.phonemes.at(other);
                double position = o.position + articulatoryMergeDistance;
                for (int ulps = static_cast<int>(unit(draw) * 8) - 4; ulps != 0; ulps += ulps > 0 ? -1 : 1)
                    position = std::nextafter(position, ulps > 0 ? infinity : -infinity);
                place(fast, k, position, o.height, o.rounding);
                place(plain, k, position, o.height, o.rounding);
            } else if (what < 0.6) {
                const double p = unit(draw), h = unit(draw), r = unit(draw);
                fast.addPhoneme('D', p, h, r);
                plain.addPhoneme('D', p, h, r);
            } else if (what < 0.7) {
                sim.params.formantNoise = unit(draw) * 0.3;
            } else if (what < 0.8) {
                sim.params.lambda = unit(draw);
            } else if (fast.phonemeCount() > 0) {
                const double p = unit(draw), h = unit(draw), r = unit(draw);
                place(fast, k, p, h, r);
                place(plain, k, p, h, r);
            }
        }
    }
    // The rounds must have merged often enough to mean something.
    EXPECT_GT(merges, 300);
}

// Recognition picks the first of the nearest vowels, and stores the distance
// as the square root gives it, with ties and near ties among the vowels.
TEST_F(Shortcuts, RecognisesAsThePlainSearch)
{
    std::mt19937_64 draw(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 500; ++round) {
        std::vector<Phoneme> phonemes;
        const int count = 1 + static_cast<int>(unit(draw) * 10);
        for (int k = 0; k < count; ++k) {
            if (k > 0 && unit(draw) < 0.3) {
                // The same vowel again, or one a unit in the last place away.
                Phoneme twin = phonemes[static_cast<std::size_t>(unit(draw) * k)];
                if (unit(draw) < 0.5)
                    twin.height = std::nextafter(twin.height, infinity);
                phonemes.push_back(twin);
            } else {
                phonemes.push_back(used(unit(draw), unit(draw), unit(draw), 1, 1));
            }
        }
        sim.params.lambda = unit(draw) < 0.5 ? 0.3 : unit(draw);
        const Phoneme heardPhoneme = unit(draw) < 0.5 ? phonemes[static_cast<std::size_t>(unit(draw) * count)]
                                                      : used(unit(draw), unit(draw), unit(draw), 0, 0);
        const HeardVowel heard(synthesise(heardPhoneme));
        Agent fast = agentWith(phonemes);
        Agent plain = fast;
        sim.cachesEnabled = true;
        fast.recognise(sim, heard);
        sim.cachesEnabled = false;
        plain.recognise(sim, heard);
        ASSERT_EQ(describe(fast), describe(plain)) << "round " << round;
    }
}

}  // namespace
