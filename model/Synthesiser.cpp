#include "model/Synthesiser.h"

#include "model/Parameters.h"
#include "model/Phoneme.h"
#include "model/Random.h"

#include <cmath>

namespace {

// One formant as a polynomial of degree two in position p, two in height h and
// one in rounding r: coefficient c_ij = a[i][j] + b[i][j]*r multiplies p^i h^j.
struct FormantPolynomial {
    double a[3][3];
    double b[3][3];
};

constexpr FormantPolynomial f1Polynomial{
    {{708, -796, 340}, {141, -494, 348}, {-146, 596, -392}},
    {{-38, 108, -72}, {-175, 606, -348}, {166, -668, 392}},
};
constexpr FormantPolynomial f2Polynomial{
    {{1517, 1355, -670}, {-561, -2644, 1864}, {118, 1320, -1200}},
    {{-117, -697, 490}, {221, 1510, -1488}, {-158, -1328, 1208}},
};
constexpr FormantPolynomial f3Polynomial{
    {{2427, -315, 1130}, {-317, -1443, -1150}, {246, 1038, 604}},
    {{-127, 44, -836}, {-483, 1313, 1262}, {566, -1178, -604}},
};
constexpr FormantPolynomial f4Polynomial{
    {{3678, -1220, 1480}, {-692, -578, -140}, {500, 1696, -1120}},
    {{-178, 289, -602}, {-419, 214, 240}, {522, -180, 16}},
};

// The evaluation order is fixed so that results are bit-identical everywhere.
inline double evaluate(const FormantPolynomial& f, double p, double h, double r)
{
    double inner[3];
    for (int i = 0; i < 3; ++i) {
        const double c0 = f.a[i][0] + f.b[i][0] * r;
        const double c1 = f.a[i][1] + f.b[i][1] * r;
        const double c2 = f.a[i][2] + f.b[i][2] * r;
        inner[i] = c0 + c1 * h + c2 * (h * h);
    }
    return inner[0] + inner[1] * p + inner[2] * (p * p);
}

constexpr double criticalDistance = 3.5;  // Bark

// The Bark scale's logarithmic part: 2 Bark at this frequency, and one Bark
// for every step of this size in the natural logarithm of the frequency.
constexpr double twoBarkFrequency = 271.32;  // Hz
constexpr double logStepPerBark = 0.1719;

}  // namespace

FormantVector articulationToFormants(double position, double height, double rounding)
{
    const double p = clampUnit(position);
    const double h = clampUnit(height);
    const double r = clampUnit(rounding);
    FormantVector v;
    v.F1 = evaluate(f1Polynomial, p, h, r);
    v.F2 = evaluate(f2Polynomial, p, h, r);
    v.F3 = evaluate(f3Polynomial, p, h, r);
    v.F4 = evaluate(f4Polynomial, p, h, r);
    return v;
}

FormantVector synthesise(const Phoneme& phoneme)
{
    return articulationToFormants(phoneme.position, phoneme.height, phoneme.rounding);
}

FormantVector synthesiseNoisy(const Phoneme& phoneme, const Parameters& params, Random& random)
{
    // The draw order (height, position, rounding, then F1..F4) decides which
    // value goes where; all seven draws happen whatever the noise levels.
    double position = phoneme.position;
    double height = phoneme.height;
    double rounding = phoneme.rounding;
    height = height + (random.uniformDraw() - 0.5) * params.articulatorNoise;
    position = position + (random.uniformDraw() - 0.5) * params.articulatorNoise;
    rounding = rounding + (random.uniformDraw() - 0.5) * params.articulatorNoise;

    FormantVector v = articulationToFormants(position, height, rounding);
    v.F1 = v.F1 + (random.uniformDraw() - 0.5) * params.formantNoise * v.F1;
    v.F2 = v.F2 + (random.uniformDraw() - 0.5) * params.formantNoise * v.F2;
    v.F3 = v.F3 + (random.uniformDraw() - 0.5) * params.formantNoise * v.F3;
    v.F4 = v.F4 + (random.uniformDraw() - 0.5) * params.formantNoise * v.F4;
    return v;
}

double hzToBark(double f)
{
    if (f < twoBarkFrequency)
        return (f - 51) / 110;
    return std::log(f / twoBarkFrequency) / logStepPerBark + 2.0;
}

double effectiveSecondFormant(double b2, double b3, double b4)
{
    if (b3 - b2 > criticalDistance)
        return b2;
    const double w1 = (criticalDistance - (b3 - b2)) / criticalDistance;
    const double w2 = std::fabs(((b4 - b3) - (b3 - b2)) / (b4 - b2));
    if (b4 - b2 > criticalDistance)
        return ((2 - w1) * b2 + w1 * b3) / 2;
    if (b4 - b3 > b3 - b2)
        return (w2 * b2 + (2 - w2) * b3) / 2 - 1;
    return ((2 - w2) * b3 + w2 * b4) / 2 - 1;
}

double barkF1(const FormantVector& v)
{
    return hzToBark(v.F1);
}

double barkF2Prime(const FormantVector& v)
{
    return effectiveSecondFormant(hzToBark(v.F2), hzToBark(v.F3), hzToBark(v.F4));
}

Percept perceive(const FormantVector& v)
{
    return Percept{barkF1(v), barkF2Prime(v)};
}

double perceptualDistance(const Percept& a, const Percept& b, double lambda)
{
    const double d1 = a.f1 - b.f1;
    const double d2 = a.f2Prime - b.f2Prime;
    return std::sqrt(d1 * d1 + lambda * (d2 * d2));
}

double perceptualDistance(const FormantVector& a, const FormantVector& b, double lambda)
{
    return perceptualDistance(perceive(a), perceive(b), lambda);
}

double ratioToBark(double x)
{
    return std::log(x) / logStepPerBark;
}

double mergeThreshold(double formantNoise)
{
    return ratioToBark(1 + formantNoise) - ratioToBark(1 - formantNoise);
}
