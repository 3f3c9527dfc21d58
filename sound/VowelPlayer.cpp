#include "sound/VowelPlayer.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "model/Phoneme.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "sound/AudioOutput.h"

namespace {

// The decimal value the synthesiser has always used; std::numbers::pi would
// shift every resonator coefficient in the last bits.
constexpr double pi = 3.14159265358979;

constexpr double sourceBandwidth = 100.0;
constexpr double formantBandwidth = 70.0;
constexpr double pulseHeight = 1000.0;
constexpr double outputScale = 10000.0;
constexpr double waitMillisecondsPerSecond = 2000.0;

// trunc(x) as an int, saturating instead of overflowing (undefined in C++)
// for values an int cannot hold; NaN becomes 0. Only nonsensical durations
// or pitches get anywhere near the limits.
int truncToInt(double x, int low) {
    if (!(x >= low)) return low;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(x);
}

// The low 16 bits of the integer trunc(t) as a signed sample, without
// clipping: loud sounds wrap around exactly as the two's-complement
// narrowing always did. fmod is exact, so this holds for every finite value,
// even those beyond the range of a 64-bit integer.
std::int16_t lowSixteenBits(double t) {
    if (!std::isfinite(t)) return 0;
    const auto v = static_cast<std::int64_t>(std::fmod(std::trunc(t), 65536.0));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

std::chrono::milliseconds waitAfterWriting(double duration) {
    return std::chrono::milliseconds(truncToInt(duration * waitMillisecondsPerSecond, 0));
}

}  // namespace

void Resonator::tune(double frequency, double bandwidth) {
    const double r = std::exp(-pi * bandwidth / sampleRate);
    c = -(r * r);
    b = std::cos(2.0 * pi * frequency / sampleRate) * (2.0 * r);
    a = 1.0 - b - c;
}

double Resonator::filter(double x) {
    out = a * x + b * prev1 + c * prev2;
    prev2 = prev1;
    prev1 = out;
    return out;
}

double nextPulseSample(Simulation& sim, double pitch) {
    int& pulseCountdown = sim.pulseCountdown;
    if (pulseCountdown != 0) {
        pulseCountdown = pulseCountdown - 1;
        return 0.0;
    }
    const int k = sim.random.next();
    // A zero or negative pitch would give an endless or negative countdown;
    // the saturation keeps the count a valid int either way.
    pulseCountdown = truncToInt((k * 0.02 / 32768 + 0.99) * (sampleRate / pitch) + 0.5, 0);
    return pulseHeight;
}

int sampleCount(double duration) { return truncToInt(duration * sampleRate, 0); }

VowelPlayer::VowelPlayer() { R[0].tune(0.0, sourceBandwidth); }

void VowelPlayer::setFormants(double f1, double f2, double f3, double f4) {
    R[1].tune(f1, formantBandwidth);
    R[2].tune(f2, formantBandwidth);
    R[3].tune(f3, formantBandwidth);
    R[4].tune(f4, formantBandwidth);
}

void VowelPlayer::renderSamples(Simulation& sim, double duration, double startPitch, std::int16_t* out) {
    const int n = sampleCount(duration);
    // The fall is spread over the untruncated length, so the last sample
    // stops a fraction of a step short of five sixths of the start pitch.
    const double decrement = startPitch / (duration * sampleRate * 6.0);
    double pitch = startPitch;
    double prev = 0.0;
    for (int i = 0; i < n; ++i) {
        double x = nextPulseSample(sim, pitch);
        for (Resonator& resonator : R) x = resonator.filter(x);
        // The negated first difference gives the lips' radiation tilt.
        out[i] = lowSixteenBits((prev - x) * outputScale + 0.5);
        prev = x;
        pitch = pitch - decrement;
    }
}

void VowelPlayer::play(Simulation& sim, double duration, double startPitch) {
    AudioOutput* output = audioOutput();
    if (output == nullptr) return;

    // Nothing is rendered before the device and the buffer exist, so a
    // failed play leaves the resonators and the pulse countdown as they were.
    if (!output->open()) return;

    std::vector<std::int16_t> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(sampleCount(duration)));
    } catch (const std::bad_alloc&) {
        output->reportError("Out of memory");
        output->close();
        return;
    }

    renderSamples(sim, duration, startPitch, buffer.data());

    // The caller is held for twice the sound's length, counted from the
    // moment the sound starts, whatever the device's buffering.
    const auto started = std::chrono::steady_clock::now();
    output->write(buffer.data(), buffer.size());
    output->waitUntil(started + waitAfterWriting(duration));

    std::vector<std::int16_t>().swap(buffer);
    output->close();
}

VowelPlayer playerForArticulation(double position, double height, double rounding)
{
    // A phoneme made as the dialog makes it, then given the articulation shown.
    Phoneme phoneme('a', 0.0, 0.0, 0.0);
    phoneme.position = position;
    phoneme.height = height;
    phoneme.rounding = rounding;
    const FormantVector formants = synthesise(phoneme);
    VowelPlayer player;
    player.setFormants(formants.F1, formants.F2, formants.F3, formants.F4);
    return player;
}
