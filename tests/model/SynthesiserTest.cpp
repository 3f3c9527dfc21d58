#include "model/Phoneme.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

class Synthesiser : public ::testing::Test {
protected:
    Simulation sim;
};

struct VowelCase {
    const char* name;
    double position, height, rounding;
    double f1, f2, f3, f4;  // Hz, as published (whole Hz)
    double b1, b2, b3, b4;  // Bark, as published (3 significant digits); NAN = not given
    double f2Prime;         // Bark, as published; NAN = not given
};

const VowelCase vowelCases[] = {
    {"front high spread", 0, 1, 0, 252, 2202, 3242, 3938, 1.83, 14.2, 16.4, 17.6, 15.6},
    {"back high rounded", 1, 1, 1, 276, 740, 2177, 3506, NAN, 7.84, NAN, NAN, 7.84},
    {"front low spread", 0, 0, 0, 708, 1517, 2427, 3678, NAN, NAN, NAN, NAN, 12.3},
    {"central low spread", 0.5, 0, 0, 742, 1266, 2330, 3457, NAN, NAN, NAN, NAN, NAN},
};

// Tolerance of half a unit in the last published digit.
double halfUnit(double published)
{
    const double magnitude = std::fabs(published);
    if (magnitude >= 10)
        return 0.05;
    return 0.005;
}

TEST_F(Synthesiser, PublishedVowels)
{
    for (const VowelCase& c : vowelCases) {
        SCOPED_TRACE(c.name);
        const FormantVector v = articulationToFormants(c.position, c.height, c.rounding);
        EXPECT_NEAR(v.F1, c.f1, 0.5);
        EXPECT_NEAR(v.F2, c.f2, 0.5);
        EXPECT_NEAR(v.F3, c.f3, 0.5);
        EXPECT_NEAR(v.F4, c.f4, 0.5);
        const double barks[] = {hzToBark(v.F1), hzToBark(v.F2), hzToBark(v.F3), hzToBark(v.F4)};
        const double published[] = {c.b1, c.b2, c.b3, c.b4};
        for (int k = 0; k < 4; ++k)
            if (!std::isnan(published[k])) {
                EXPECT_NEAR(barks[k], published[k], halfUnit(published[k])) << "F" << k + 1;
            }
        if (!std::isnan(c.f2Prime)) {
            EXPECT_NEAR(barkF2Prime(v), c.f2Prime, halfUnit(c.f2Prime));
        }
        EXPECT_EQ(barkF1(v), barks[0]);
    }
}

TEST_F(Synthesiser, CornersAreExactPolynomialSums)
{
    // At the corners of the cube each formant is a plain sum of coefficients,
    // which catches a wrong sign or swapped entry in the tables.
    struct Case {
        double p, h, r;
        FormantVector expected;
    };
    const Case cases[] = {
        {0, 0, 0, {708, 1517, 2427, 3678}},
        {0, 0, 1, {670, 1400, 2300, 3500}},
        {1, 0, 0, {703, 1074, 2356, 3486}},
        {0, 1, 0, {252, 2202, 3242, 3938}},
        {1, 1, 1, {276, 740, 2177, 3506}},
        {1, 0, 1, {656, 1020, 2312, 3411}},
    };
    for (const Case& c : cases) {
        const FormantVector v = articulationToFormants(c.p, c.h, c.r);
        EXPECT_EQ(v, c.expected) << c.p << ", " << c.h << ", " << c.r;
    }
}

TEST_F(Synthesiser, InputsAreClampedToTheCube)
{
    EXPECT_EQ(articulationToFormants(1.2, -0.1, 0.5), articulationToFormants(1, 0, 0.5));
    EXPECT_EQ(articulationToFormants(-3, 7, 1.0001), articulationToFormants(0, 1, 1));
}

TEST_F(Synthesiser, DrawCounts)
{
    const Phoneme p('a', 0.3, 0.6, 0.2);
    struct Case {
        bool noisy;
        double articulatorNoise, formantNoise;
        std::uint64_t draws;
    };
    const Case cases[] = {{false, 0.0, 0.1, 0}, {true, 0.0, 0.1, 7}, {true, 0.0, 0.0, 7}, {true, 0.5, 0.5, 7}};
    for (const Case& c : cases) {
        sim.params.articulatorNoise = c.articulatorNoise;
        sim.params.formantNoise = c.formantNoise;
        const std::uint64_t before = sim.random.drawCount();
        if (c.noisy)
            synthesiseNoisy(p, sim.params, sim.random);
        else
            synthesise(p);
        EXPECT_EQ(sim.random.drawCount() - before, c.draws) << "noisy " << c.noisy;
    }
}

TEST_F(Synthesiser, NoiseFreeIsArticulationToFormants)
{
    const Phoneme p('a', 0.3, 0.6, 0.2);
    EXPECT_EQ(synthesise(p), articulationToFormants(0.3, 0.6, 0.2));
}

// Articulator noise goes to height, position, rounding; formant noise to
// F1..F4, each from its own draw. From state 99 the seven raw draws are 361,
// 23235, 20319, 25409, 14190, 7327, 21586; the formants were worked out from
// them apart from the program.
TEST_F(Synthesiser, NoiseUsesDrawsInStatedOrder)
{
    struct Case {
        double articulatorNoise, formantNoise;
        FormantVector expected;
    };
    const Case cases[] = {
        {0.0, 0.0, {352.39616, 1643.2726400000001, 2222.30848, 3203.37568}},  // noise-free
        {0.2, 0.1, {405.5288225987715, 1544.7319260359302, 2108.5965489985792, 3216.762253398245}},
        {0.2, 0.0, {394.65907720160214, 1555.1444840129948, 2168.534340508546, 3166.4933976410166}},
        {0.0, 0.1, {362.10189530273436, 1632.2700149628909, 2160.8843836152346, 3254.2300509941406}},
    };
    const Phoneme p('a', 0.3, 0.6, 0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "articulator " << c.articulatorNoise << ", formant " << c.formantNoise);
        sim.params.articulatorNoise = c.articulatorNoise;
        sim.params.formantNoise = c.formantNoise;
        sim.random.setState(99);
        const FormantVector v = synthesiseNoisy(p, sim.params, sim.random);
        EXPECT_DOUBLE_EQ(v.F1, c.expected.F1);
        EXPECT_DOUBLE_EQ(v.F2, c.expected.F2);
        EXPECT_DOUBLE_EQ(v.F3, c.expected.F3);
        EXPECT_DOUBLE_EQ(v.F4, c.expected.F4);
        if (c.articulatorNoise == 0.0 && c.formantNoise == 0.0) {
            EXPECT_EQ(v, synthesise(p));
        }
    }
}

TEST_F(Synthesiser, HzToBark)
{
    struct Case {
        double hz, bark;
    };
    const Case cases[] = {
        {271.32, 2.0},
        {51, 0.0},
        {40, -0.1},
        {161, 1.0},
        {271.32 * std::exp(0.1719), 3.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(hzToBark(c.hz), c.bark, 1e-12) << c.hz << " Hz";
    EXPECT_EQ(hzToBark(271.32), 2.0);
    // The two pieces do not meet: the scale steps down at 271.32 Hz.
    EXPECT_GT(hzToBark(271.3199), 2.0028);
}

TEST_F(Synthesiser, EffectiveSecondFormantCases)
{
    struct Case {
        const char* name;
        double b2, b3, b4;
        double expected;
    };
    const Case cases[] = {
        // B3 - B2 > 3.5: F2' is B2.
        {"wide F2-F3 gap", 5, 9, 12, 5},
        // B4 - B2 > 3.5: weighted towards B3 by w1 = (3.5 - 1) / 3.5.
        {"wide F2-F4 gap", 10, 11, 14, ((2 - 2.5 / 3.5) * 10 + 2.5 / 3.5 * 11) / 2},
        // B4 - B2 exactly 3.5 is not wider: case 4 (B4 - B3 > B3 - B2).
        {"F2-F4 gap at the limit", 0, 1, 3.5, ((1.5 / 3.5) * 0 + (2 - 1.5 / 3.5) * 1) / 2 - 1},
        // Case 5, where (B4 - B3) - (B3 - B2) is negative: w2 takes its absolute value.
        {"close F4", 0, 2, 3, ((2 - 1.0 / 3) * 2 + (1.0 / 3) * 3) / 2 - 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(effectiveSecondFormant(c.b2, c.b3, c.b4), c.expected, 1e-12) << c.name;
}

TEST_F(Synthesiser, PerceptualDistance)
{
    const FormantVector i = articulationToFormants(0, 1, 0);
    const FormantVector u = articulationToFormants(1, 1, 1);
    EXPECT_NEAR(perceptualDistance(i, u, sim.params.lambda), 4.27, 0.005);
    EXPECT_EQ(perceptualDistance(i, u, sim.params.lambda), perceptualDistance(u, i, sim.params.lambda));
    EXPECT_EQ(perceptualDistance(i, i, sim.params.lambda), 0.0);

    sim.params.lambda = 0.0;
    EXPECT_EQ(perceptualDistance(i, u, sim.params.lambda), std::fabs(barkF1(i) - barkF1(u)));
    sim.params.lambda = 1.0;
    const double d1 = barkF1(i) - barkF1(u);
    const double d2 = barkF2Prime(i) - barkF2Prime(u);
    EXPECT_EQ(perceptualDistance(i, u, sim.params.lambda), std::sqrt(d1 * d1 + d2 * d2));
}

TEST_F(Synthesiser, RatioToBarkMergeThreshold)
{
    EXPECT_NEAR(ratioToBark(1.1) - ratioToBark(0.9), 1.17, 0.005);
    EXPECT_EQ(ratioToBark(1.0), 0.0);
    EXPECT_TRUE(std::isinf(ratioToBark(2.0) - ratioToBark(0.0)));
}

}  // namespace
