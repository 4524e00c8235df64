// Building blocks of the sound generator: oscillators, noise, envelopes and filters over mono
// float samples. Everything is deterministic: noise comes from our own seeded generator, so a build
// gives the same files on every machine.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pf::assetgen {

constexpr double kTau = 6.283185307179586;

// A mono clip before it is written; samples stay inside [-1, 1] once mastered.
struct Signal {
    int rate = 44100;
    std::vector<float> samples;
};

constexpr int kSineTableSize = 4096;  // lookup() relies on 2^12 points per cycle
std::array<float, kSineTableSize + 1> makeSineTable();
inline const std::array<float, kSineTableSize + 1> kSineTable = makeSineTable();

// Sine of a phase given in cycles (any real value). Table-driven and inline: the music alone
// makes tens of millions of oscillator calls, and std::sin would take most of the run.
inline float sine(double cycles) {
    auto whole = static_cast<long long>(cycles);
    if (cycles < static_cast<double>(whole)) --whole;
    const double pos = (cycles - static_cast<double>(whole)) * kSineTableSize;
    int i = static_cast<int>(pos);
    if (i >= kSineTableSize) i = kSineTableSize - 1;
    const float frac = static_cast<float>(pos - i);
    return kSineTable[i] + (kSineTable[i + 1] - kSineTable[i]) * frac;
}

// One cycle of any wave stored like kSineTable (kSineTableSize + 1 points, the last equal to the
// first), read at a fixed-point phase: a full cycle is 2^32, so oscillators advance with one
// integer add and wrap by themselves.
inline float lookup(const float* table, std::uint32_t phase) {
    const std::uint32_t i = phase >> 20;
    const float frac = static_cast<float>(phase & 0xFFFFFu) * (1.0f / 1048576.0f);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

// Cycles (any real value) to a fixed-point phase, keeping only the fraction.
inline std::uint32_t toPhase(double cycles) {
    return static_cast<std::uint32_t>(
        static_cast<std::int64_t>(std::floor(cycles * 4294967296.0)) & 0xFFFFFFFF);
}

// Uniform white noise in [-1, 1] from xorshift64*; the seed fixes the sequence.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    float next();

private:
    std::uint64_t state_;
};

// Linear rise over `attack` seconds, then exponential fall with time constant `tau`.
float attackDecay(double t, double attack, double tau);
// 1 while the gate is held, then an exponential release with time constant `tau`.
float gateRelease(double t, double gate, double tau);

class OnePoleLowPass {
public:
    void setCutoff(double hz, int rate);
    float process(float x);

private:
    float a_ = 1.0f;
    float state_ = 0.0f;
};

// Chamberlin state-variable filter, used as a resonant band pass for sweeps.
class BandPass {
public:
    void set(double hz, double q, int rate);
    float process(float x);

private:
    float f_ = 0.1f;
    float damp_ = 1.0f;
    float low_ = 0.0f;
    float band_ = 0.0f;
};

// First-order high pass at a few hertz: one-shots must not leave the speaker off centre.
void blockDc(Signal& s);
// Subtracts the mean; unlike a filter it keeps a looping clip seamless.
void removeMean(Signal& s);
// Scales so the largest magnitude sits at `dbfs` (e.g. -3).
void normalisePeak(Signal& s, double dbfs);
// Linear fade over the last `seconds`, so a one-shot ends on silence rather than a click.
void fadeOutTail(Signal& s, double seconds);
// Short fade-in against a click when a one-shot starts away from zero.
void fadeInHead(Signal& s, double seconds);

}  // namespace pf::assetgen
