#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/VowelPlayer.h"

namespace {

std::vector<std::int16_t> render(Simulation& sim, VowelPlayer& player, double duration, double pitch) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleCount(duration)));
    player.renderSamples(sim, duration, pitch, samples.data());
    return samples;
}

VowelPlayer playerFor(const FormantVector& f) {
    VowelPlayer player;
    player.setFormants(f.F1, f.F2, f.F3, f.F4);
    return player;
}

// The generator and the countdown are the simulation's; every test starts
// from a known point.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.random.setState(12345);
        sim.pulseCountdown = 0;
    }

    Simulation sim;
};

// ---- Resonators -----------------------------------------------------------

TEST(Resonator, FreshResonatorIsSilentUntilTuned) {
    Resonator r;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.filter(1000.0), 0.0);
}

TEST(Resonator, SourceLowPassCoefficients) {
    Resonator r;
    r.tune(0.0, 100.0);
    // radius exp(-pi 100 / 11025) = 0.97190698702546970; c = -radius^2,
    // b = 2 radius (cos 0 is 1), a = 1 - b - c; worked out apart from the
    // program.
    EXPECT_DOUBLE_EQ(r.c, -0.9446031914289266);
    EXPECT_DOUBLE_EQ(r.b, 1.9438139740509395);
    EXPECT_DOUBLE_EQ(r.a, 0.0007892173779870948);
}

TEST(Resonator, TuningKeepsTheMemories) {
    Resonator r;
    r.tune(500.0, 70.0);
    r.filter(1.0);
    r.filter(2.0);
    const double p1 = r.prev1, p2 = r.prev2, out = r.out;
    r.tune(1500.0, 70.0);
    EXPECT_EQ(r.prev1, p1);
    EXPECT_EQ(r.prev2, p2);
    EXPECT_EQ(r.out, out);
}

TEST(Resonator, PassesAConstantUnchangedInTheLongRun) {
    struct Case {
        double frequency, bandwidth;
    };
    for (const Case& c : {Case{0.0, 100.0}, Case{252.0, 70.0}, Case{742.0, 70.0}, Case{2202.0, 70.0},
                          Case{3938.0, 70.0}, Case{5000.0, 70.0}}) {
        Resonator r;
        r.tune(c.frequency, c.bandwidth);
        double y = 0.0;
        for (int i = 0; i < 20000; ++i) y = r.filter(1.0);
        EXPECT_NEAR(y, 1.0, 1e-9) << c.frequency << " Hz";
    }
}

// ---- Lengths --------------------------------------------------------------

TEST(SampleCount, TruncatesTheLengthInSamples) {
    struct Case {
        double duration;
        int samples;
    };
    for (const Case& c : {Case{0.3, 3307}, Case{1.0, 11025}, Case{0.0, 0}, Case{1.5 / 11025, 1}, Case{-0.3, 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}, Case{1e300, INT_MAX}}) {
        EXPECT_EQ(sampleCount(c.duration), c.samples) << c.duration;
    }
}

// ---- Excitation -----------------------------------------------------------

TEST_F(SoundTest, FirstSoundStartsWithAPulse) {
    const auto draws = sim.random.drawCount();
    EXPECT_EQ(nextPulseSample(sim, 120.0), 1000.0);
    EXPECT_EQ(sim.random.drawCount(), draws + 1);
    EXPECT_GE(sim.pulseCountdown, 91);
    EXPECT_LE(sim.pulseCountdown, 93);
}

TEST_F(SoundTest, PulsesAreCountdownPlusOneApartWithJitterAt120Hz) {
    int minCountdown = INT_MAX, maxCountdown = 0;
    int lastPulse = -1, expectedNext = 0;
    for (int i = 0; i < 200000; ++i) {
        const auto draws = sim.random.drawCount();
        const double x = nextPulseSample(sim, 120.0);
        if (x == 0.0) {
            EXPECT_NE(i, expectedNext);
            EXPECT_EQ(sim.random.drawCount(), draws);
            continue;
        }
        ASSERT_EQ(x, 1000.0);
        ASSERT_EQ(i, expectedNext) << "after pulse at " << lastPulse;
        EXPECT_EQ(sim.random.drawCount(), draws + 1);
        minCountdown = std::min(minCountdown, sim.pulseCountdown);
        maxCountdown = std::max(maxCountdown, sim.pulseCountdown);
        lastPulse = i;
        expectedNext = i + sim.pulseCountdown + 1;
    }
    // The period 11025/120 = 91.875 samples, scaled by 0.99 .. 1.01 and rounded.
    EXPECT_EQ(minCountdown, 91);
    EXPECT_EQ(maxCountdown, 93);
}

TEST_F(SoundTest, ZeroOrNegativePitchGivesAValidCountdown) {
    nextPulseSample(sim, 0.0);
    EXPECT_EQ(sim.pulseCountdown, INT_MAX);
    sim.pulseCountdown = 0;
    nextPulseSample(sim, -120.0);
    EXPECT_EQ(sim.pulseCountdown, 0);
    sim.pulseCountdown = 0;
    nextPulseSample(sim, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(sim.pulseCountdown, 0);
}

// ---- Rendering ------------------------------------------------------------

// The pulse train a sound should contain, worked out from the generator's
// values and the linear pitch fall; it replays the draws and leaves the
// generator and the countdown where they were.
struct PulseTrain {
    std::vector<int> pulseAt;
    std::vector<int> periodAfter;
    int countdownAfter = 0;
    double pitchAtLastSample = 0.0;
};

PulseTrain expectedPulses(Simulation& sim, double duration, double startPitch) {
    const std::uint32_t state = sim.random.state();
    const int countdown = sim.pulseCountdown;
    PulseTrain train;
    const int n = sampleCount(duration);
    const double decrement = startPitch / (duration * 11025 * 6.0);
    double pitch = startPitch;
    int c = countdown;
    for (int i = 0; i < n; ++i) {
        if (c != 0) {
            --c;
        } else {
            const int k = sim.random.next();
            c = static_cast<int>(std::trunc((k * 0.02 / 32768 + 0.99) * (11025 / pitch) + 0.5));
            train.pulseAt.push_back(i);
            train.periodAfter.push_back(c + 1);
        }
        train.pitchAtLastSample = pitch;
        pitch = pitch - decrement;
    }
    train.countdownAfter = c;
    sim.random.setState(state);
    sim.pulseCountdown = countdown;
    return train;
}

TEST_F(SoundTest, PitchFallsToFiveSixthsAndEachPulseDrawsOnce) {
    struct Case {
        double pitch;
        int startCountdown;
        double lastPitch;
    };
    for (const Case& c : {Case{120.0, 0, 100.0}, Case{140.0, 0, 116.7}, Case{120.0, 57, 100.0}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " Hz from countdown " << c.startCountdown);
        sim.pulseCountdown = c.startCountdown;
        const PulseTrain train = expectedPulses(sim, 0.3, c.pitch);
        EXPECT_NEAR(train.pitchAtLastSample, c.lastPitch, 0.05);
        // At the end the period has grown to about 11025 / (5/6 p0) samples.
        EXPECT_NEAR(train.periodAfter.back(), 11025 / c.lastPitch, 2.0);
        EXPECT_EQ(train.pulseAt.front(), c.startCountdown);

        VowelPlayer player = playerFor(articulationToFormants(0.5, 0.5, 0.5));
        const auto draws = sim.random.drawCount();
        render(sim, player, 0.3, c.pitch);
        EXPECT_EQ(sim.random.drawCount() - draws, train.pulseAt.size());
        EXPECT_EQ(sim.pulseCountdown, train.countdownAfter);
    }
}

TEST_F(SoundTest, NextSoundContinuesTheCountdown) {
    VowelPlayer first = playerFor(articulationToFormants(0, 1, 0));
    render(sim, first, 0.3, 120.0);
    const int left = sim.pulseCountdown;
    ASSERT_GT(left, 0);
    // A new player's sound stays silent for exactly the samples left over.
    VowelPlayer second = playerFor(articulationToFormants(1, 1, 1));
    const auto draws = sim.random.drawCount();
    std::vector<std::int16_t> quiet(static_cast<std::size_t>(left));
    second.renderSamples(sim, (left + 0.5) / 11025, 140.0, quiet.data());
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_EQ(sim.pulseCountdown, 0);
    for (std::int16_t s : quiet) EXPECT_EQ(s, 0);
}

// Renders the described chain independently from the public parts:
// excitation, R0..R4, negated difference, scale, low 16 bits.
TEST_F(SoundTest, SamplesAreTheWrappedNegatedDifferenceOfTheCascade) {
    // Four formants on top of each other make a very loud sound, so the
    // values wrap around 16 bits instead of being clipped.
    const double f[4] = {300.0, 300.0, 300.0, 300.0};
    VowelPlayer player;
    player.setFormants(f[0], f[1], f[2], f[3]);
    Resonator chain[5];
    chain[0].tune(0.0, 100.0);
    for (int i = 0; i < 4; ++i) chain[i + 1].tune(f[i], 70.0);

    const std::uint32_t state = sim.random.state();
    const auto samples = render(sim, player, 0.3, 120.0);
    sim.random.setState(state);
    sim.pulseCountdown = 0;

    const double decrement = 120.0 / (0.3 * 11025 * 6.0);
    double pitch = 120.0, prev = 0.0;
    int wrapped = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double x = nextPulseSample(sim, pitch);
        for (Resonator& r : chain) x = r.filter(x);
        const auto v = static_cast<std::int64_t>(std::trunc((prev - x) * 10000.0 + 0.5));
        if (v > INT16_MAX || v < INT16_MIN) ++wrapped;
        ASSERT_EQ(samples[i], static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF))) << i;
        prev = x;
        pitch = pitch - decrement;
    }
    EXPECT_GT(wrapped, 0);
}

TEST_F(SoundTest, SameGeneratorStateAndMemoriesGiveTheSameSamples) {
    VowelPlayer player = playerFor(articulationToFormants(0.5, 0, 0));
    render(sim, player, 0.3, 120.0);  // leave something in the memories
    VowelPlayer copy = player;
    const std::uint32_t state = sim.random.state();
    const int countdown = sim.pulseCountdown;

    const auto a = render(sim, player, 0.3, 140.0);
    sim.random.setState(state);
    sim.pulseCountdown = countdown;
    const auto b = render(sim, copy, 0.3, 140.0);
    EXPECT_EQ(a, b);

    // The memories carry over: the same player from the same generator state
    // does not repeat itself, and neither does a fresh one.
    sim.random.setState(state);
    sim.pulseCountdown = countdown;
    const auto again = render(sim, player, 0.3, 140.0);
    EXPECT_NE(again, a);
    sim.random.setState(state);
    sim.pulseCountdown = countdown;
    VowelPlayer fresh = playerFor(articulationToFormants(0.5, 0, 0));
    EXPECT_NE(render(sim, fresh, 0.3, 140.0), a);
}

TEST_F(SoundTest, DifferentJitterDrawsGiveDifferentSamples) {
    VowelPlayer p1 = playerFor(articulationToFormants(0.5, 0, 0));
    VowelPlayer p2 = p1;
    sim.random.setState(1);
    const auto a = render(sim, p1, 0.3, 120.0);
    sim.random.setState(2);
    sim.pulseCountdown = 0;
    EXPECT_NE(render(sim, p2, 0.3, 120.0), a);
}

// ---- Vowel quality --------------------------------------------------------

// Peaks of the all-pole envelope of the samples (autocorrelation linear
// prediction of order 10: the five resonators are ten poles).
std::vector<double> spectralPeaks(const std::vector<std::int16_t>& samples) {
    const int n = static_cast<int>(samples.size());
    const double twoPi = 2.0 * 3.14159265358979;
    std::vector<double> x(samples.size());
    for (int i = 0; i < n; ++i) x[i] = samples[i] * (0.5 - 0.5 * std::cos(twoPi * i / (n - 1)));
    constexpr int order = 10;
    double r[order + 1];
    for (int k = 0; k <= order; ++k) {
        double sum = 0.0;
        for (int i = k; i < n; ++i) sum += x[i] * x[i - k];
        r[k] = sum;
    }
    std::vector<double> a(order + 1, 0.0);
    a[0] = 1.0;
    double error = r[0];
    for (int i = 1; i <= order; ++i) {
        double acc = r[i];
        for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
        const double k = -acc / error;
        std::vector<double> next = a;
        for (int j = 1; j < i; ++j) next[j] = a[j] + k * a[i - j];
        next[i] = k;
        a = next;
        error *= 1.0 - k * k;
    }
    std::vector<double> envelope, frequency;
    for (double hz = 50.0; hz <= 5000.0; hz += 2.0) {
        double re = 0.0, im = 0.0;
        for (int j = 0; j <= order; ++j) {
            re += a[j] * std::cos(twoPi * hz * j / 11025);
            im -= a[j] * std::sin(twoPi * hz * j / 11025);
        }
        envelope.push_back(-std::log(re * re + im * im));
        frequency.push_back(hz);
    }
    std::vector<double> peaks;
    for (std::size_t i = 1; i + 1 < envelope.size(); ++i)
        if (envelope[i] > envelope[i - 1] && envelope[i] >= envelope[i + 1]) peaks.push_back(frequency[i]);
    return peaks;
}

TEST_F(SoundTest, RenderedVowelsHavePeaksAtTheirFirstTwoFormants) {
    struct Vowel {
        const char* name;
        double position, height, rounding;
    };
    const Vowel vowels[] = {{"i", 0, 1, 0}, {"a", 0.5, 0, 0}, {"u", 1, 1, 1}};
    // The voice's harmonics lie 100..120 Hz apart, so a resonance is only
    // seen through the harmonics next to it: a peak can be placed about half
    // a harmonic spacing off (F1 of a high vowel sits between the second and
    // third harmonic). That is still far below the distance between the
    // formants of different vowels (F1 of /i/ vs /a/: ~490 Hz).
    constexpr double tolerance = 55.0;
    for (const Vowel& v : vowels) {
        SCOPED_TRACE(v.name);
        const FormantVector f = articulationToFormants(v.position, v.height, v.rounding);
        VowelPlayer player = playerFor(f);
        const auto peaks = spectralPeaks(render(sim, player, 0.3, 120.0));
        ASSERT_GE(peaks.size(), 2u);
        EXPECT_NEAR(peaks[0], f.F1, tolerance);
        EXPECT_NEAR(peaks[1], f.F2, tolerance);
        // And it is not some other vowel.
        for (const Vowel& other : vowels) {
            if (&other == &v) continue;
            const FormantVector g = articulationToFormants(other.position, other.height, other.rounding);
            EXPECT_FALSE(std::fabs(peaks[0] - g.F1) <= tolerance && std::fabs(peaks[1] - g.F2) <= tolerance)
                << "sounds like " << other.name;
        }
    }
}

}  // namespace
