/*
 * The sound effects are built here in two stages. Noise, envelopes and filters are evaluated once
 * per sample, with the filters and the noise generator carrying their state from one call to the
 * next. The remaining functions rewrite a finished Signal in place, and normalisePeak belongs last
 * among them because filtering and fading both change the peak.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace pf::assetgen {

// The extra last entry closes the cycle, so interpolation can read point i + 1 without wrapping.
std::array<float, kSineTableSize + 1> makeSineTable() {
    std::array<float, kSineTableSize + 1> t{};
    for (int i = 0; i <= kSineTableSize; ++i) {
        t[i] = static_cast<float>(std::sin(kTau * i / kSineTableSize));
    }
    return t;
}

float Noise::next() {
    // A state of zero would stay zero through all three shifts, which is why the constructor
    // replaces a zero seed.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    // Top 24 bits map exactly onto floats in [0, 1).
    const float unit = static_cast<float>(r >> 40) / 16777216.0f;
    return unit * 2.0f - 1.0f;
}

float attackDecay(double t, double attack, double tau) {
    if (t < 0.0) return 0.0f;
    // With an attack of 0 this line is skipped, so nothing divides by zero and the envelope starts
    // at 1.
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / tau));
}

float gateRelease(double t, double gate, double tau) {
    if (t <= gate) return 1.0f;
    return static_cast<float>(std::exp(-(t - gate) / tau));
}

void OnePoleLowPass::setCutoff(double hz, int rate) {
    // The share of the gap to the input closed per sample: 260 Hz at 44100 gives about 0.036. The
    // state is left alone, so the cutoff can move on every sample.
    a_ = static_cast<float>(1.0 - std::exp(-kTau * hz / rate));
}

float OnePoleLowPass::process(float x) {
    state_ += a_ * (x - state_);
    return state_;
}

void BandPass::set(double hz, double q, int rate) {
    // The cap keeps the filter stable: at rate / 6 the sine is 0.5 and f_ reaches its largest
    // value, 1.
    f_ = static_cast<float>(2.0 * std::sin(kTau * 0.5 * std::min(hz, rate / 6.0) / rate));
    damp_ = static_cast<float>(1.0 / q);
}

float BandPass::process(float x) {
    low_ += f_ * band_;
    const float high = x - low_ - damp_ * band_;
    band_ += f_ * high;
    return band_;
}

void blockDc(Signal& s) {
    const float r = static_cast<float>(1.0 - kTau * 10.0 / s.rate);
    float prevIn = 0.0f;
    float prevOut = 0.0f;
    for (float& x : s.samples) {
        const float y = x - prevIn + r * prevOut;
        prevIn = x;
        prevOut = y;
        x = y;
    }
}

void removeMean(Signal& s) {
    if (s.samples.empty()) return;
    double sum = 0.0;
    for (float x : s.samples) sum += x;
    const float mean = static_cast<float>(sum / s.samples.size());
    for (float& x : s.samples) x -= mean;
}

void normalisePeak(Signal& s, double dbfs) {
    float peak = 0.0f;
    for (float x : s.samples) peak = std::max(peak, std::fabs(x));
    // A silent clip stays as it is, since the gain would divide by zero.
    if (peak <= 0.0f) return;
    const float gain = static_cast<float>(std::pow(10.0, dbfs / 20.0) / peak);
    for (float& x : s.samples) x *= gain;
}

void fadeOutTail(Signal& s, double seconds) {
    const std::size_t n = std::min(s.samples.size(), static_cast<std::size_t>(seconds * s.rate));
    const std::size_t start = s.samples.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        // Counting from i + 1 brings the factor to exactly 0 on the last sample.
        s.samples[start + i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(n);
    }
}

void fadeInHead(Signal& s, double seconds) {
    const std::size_t n = std::min(s.samples.size(), static_cast<std::size_t>(seconds * s.rate));
    for (std::size_t i = 0; i < n; ++i) {
        s.samples[i] *= static_cast<float>(i) / static_cast<float>(n);
    }
}

}  // namespace pf::assetgen
