#include "MusicVoices.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Synth.h"

namespace pf::assetgen {

namespace {

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct Partial {
    double ratio;
    float amp;
    double tau;  // decay time constant in seconds; 0 holds while the gate is open
};

struct VoiceShape {
    std::vector<Partial> partials;
    double attack;
    double release;            // time constant after the gate closes
    double tail;               // how long after the gate the note is still rendered
    double detuneCents = 0.0;  // > 0 doubles every partial, one sharp and one flat
    double vibrato = 0.0;      // frequency deviation as a fraction, faded in after the attack
    double fmIndex = 0.0;      // phase modulation depth in radians at the attack...
    double fmFloor = 0.0;      // ...falling to this
    double fmTau = 1.0;
    double fmRatio = 1.0;
};

const VoiceShape& shapeOf(Voice v) {
    static const std::array<VoiceShape, 8> shapes = {{
        // Marimba: the bar's strong fundamental and its quickly dying fourth-ish overtone.
        {{{1.0, 1.0f, 0.45}, {3.93, 0.3f, 0.05}, {9.2, 0.08f, 0.015}}, 0.002, 0.25, 1.2},
        // Electric piano: FM with a decaying index, bright at the strike, round as it rings.
        {{{1.0, 1.0f, 1.3}}, 0.003, 0.12, 0.6, 0.0, 0.0, 1.6, 0.25, 0.3, 1.0},
        // Flute: mostly fundamental, a little octave and twelfth, vibrato as it sustains.
        {{{1.0, 1.0f, 0.0}, {2.0, 0.22f, 0.0}, {3.0, 0.07f, 0.0}}, 0.05, 0.09, 0.5, 0.0, 0.004},
        // Music box: a pure tine with a short metallic edge.
        {{{1.0, 1.0f, 0.9}, {2.0, 0.25f, 0.3}, {4.0, 0.14f, 0.05}, {6.0, 0.05f, 0.02}}, 0.002,
         0.4, 2.0},
        // Pad: soft rolled-off harmonics, chorused, slow to swell.
        {{{1.0, 1.0f, 0.0}, {2.0, 0.38f, 0.0}, {3.0, 0.21f, 0.0}, {4.0, 0.14f, 0.0}}, 0.35, 0.35,
         1.6, 7.0},
        // Harp: plucked string, upper harmonics die first.
        {{{1.0, 1.0f, 1.2}, {2.0, 0.41f, 0.7}, {3.0, 0.24f, 0.5}, {4.0, 0.16f, 0.4},
          {5.0, 0.12f, 0.3}}, 0.002, 0.6, 1.8},
        // Bass: round sine with a little growl at the attack.
        {{{1.0, 1.0f, 0.0}, {2.0, 0.35f, 0.25}, {3.0, 0.12f, 0.1}}, 0.006, 0.05, 0.3},
        // Plucked bass.
        {{{1.0, 1.0f, 0.7}, {2.0, 0.5f, 0.35}, {3.0, 0.33f, 0.23}, {4.0, 0.25f, 0.17}}, 0.003,
         0.08, 0.4},
    }};
    return shapes[static_cast<std::size_t>(v)];
}

}  // namespace

void renderNote(const Note& n, std::vector<float>& bus, int rate) {
    const VoiceShape& shape = shapeOf(n.voice);
    const double hz = midiHz(n.midi);
    const auto count = static_cast<std::size_t>((n.gate + shape.tail) * rate);
    const std::size_t size = bus.size();

    struct Osc {
        double ratio;
        std::uint32_t phase;
        std::uint32_t step;
        float amp;
        float env;
        float decay;
        const float* table;
    };
    // Held harmonics keep fixed proportions, so together they are one periodic wave: a table of
    // it costs one lookup per sample however many harmonics it holds.
    std::vector<float> held(kSineTableSize + 1, 0.0f);
    bool anyHeld = false;
    std::vector<Osc> oscs;
    const double detune = shape.detuneCents > 0.0 ? std::pow(2.0, shape.detuneCents / 1200.0) : 1.0;
    const auto add = [&](double ratio, float amp, float decay, const float* table) {
        oscs.push_back({ratio, 0u, toPhase(hz * ratio / rate), amp, 1.0f, decay, table});
        if (detune != 1.0) {
            oscs.back().ratio = ratio * detune;
            oscs.back().step = toPhase(hz * ratio * detune / rate);
            oscs.push_back({ratio / detune, 0u, toPhase(hz * ratio / detune / rate), amp, 1.0f,
                            decay, table});
        }
    };
    for (const Partial& p : shape.partials) {
        if (hz * p.ratio * detune >= rate * 0.45) continue;  // would alias
        if (p.tau <= 0.0 && p.ratio == std::floor(p.ratio)) {
            for (int i = 0; i <= kSineTableSize; ++i) {
                held[i] += p.amp * sine(p.ratio * i / kSineTableSize);
            }
            anyHeld = true;
            continue;
        }
        const float decay =
            p.tau > 0.0 ? static_cast<float>(std::exp(-1.0 / (p.tau * rate))) : 1.0f;
        add(p.ratio, p.amp, decay, kSineTable.data());
    }
    if (anyHeld) add(1.0, 1.0f, 1.0f, held.data());
    const float releaseStep = static_cast<float>(std::exp(-1.0 / (shape.release * rate)));
    const float fmStep = static_cast<float>(std::exp(-1.0 / (shape.fmTau * rate)));
    float release = 1.0f;
    float fm = 1.0f;
    const double vibratoRate = 5.2;
    const double vibratoCycles = hz * shape.vibrato / (kTau * vibratoRate);
    const auto gateSamples = static_cast<std::size_t>(n.gate * rate);

    // A partial below this is under the 16-bit floor once mastered; dropping it saves most of
    // the cost of long tails.
    constexpr float kSilent = 1e-5f;
    std::size_t out = static_cast<std::size_t>(std::llround(n.start * rate)) % size;
    for (std::size_t i = 0; i < count; ++i, ++out) {
        if (out == size) out = 0;
        const double t = static_cast<double>(i) / rate;
        // Vibrato and FM bend the phase of every partial in proportion to its ratio.
        double bend = 0.0;
        if (shape.vibrato > 0.0) {
            const double fadeIn = std::clamp((t - 0.15) / 0.3, 0.0, 1.0);
            bend += fadeIn * vibratoCycles * sine(vibratoRate * t);
        }
        if (shape.fmIndex > 0.0) {
            const double index = shape.fmFloor + (shape.fmIndex - shape.fmFloor) * fm;
            bend += index / kTau * sine(shape.fmRatio * hz * t);
            fm *= fmStep;
        }
        if (i % 64 == 0) {
            std::erase_if(oscs, [&](const Osc& o) { return o.amp * o.env * release < kSilent; });
            if (oscs.empty()) break;
        }
        float v = 0.0f;
        for (Osc& o : oscs) {
            const std::uint32_t offset = bend != 0.0 ? toPhase(o.ratio * bend) : 0u;
            v += o.amp * o.env * lookup(o.table, o.phase + offset);
            o.phase += o.step;
            o.env *= o.decay;
        }
        const float attack = t < shape.attack ? static_cast<float>(t / shape.attack) : 1.0f;
        if (i >= gateSamples) release *= releaseStep;
        bus[out] += n.gain * attack * release * v;
    }
}

void renderHit(const Hit& h, std::vector<float>& bus, int rate, std::uint64_t seed) {
    Noise noise(seed);
    const std::size_t size = bus.size();
    const double length = h.drum == Drum::Kick ? 0.4 : h.drum == Drum::Snare ? 0.25 : 0.12;
    const auto count = static_cast<std::size_t>(length * rate);
    BandPass body;
    body.set(1800.0, 1.2, rate);
    float prev = 0.0f;
    std::size_t out = static_cast<std::size_t>(std::llround(h.start * rate)) % size;
    for (std::size_t i = 0; i < count; ++i, ++out) {
        if (out == size) out = 0;
        const double t = static_cast<double>(i) / rate;
        float v = 0.0f;
        switch (h.drum) {
        case Drum::Kick: {
            // Falling pitch; the phase is the closed-form integral of 48 + 62 e^(-t/0.04) Hz.
            const double phase = 48.0 * t + 62.0 * 0.04 * (1.0 - std::exp(-t / 0.04));
            v = sine(phase) * attackDecay(t, 0.002, 0.12);
            break;
        }
        case Drum::Snare: {
            const float n = noise.next();
            v = 1.4f * body.process(n) * attackDecay(t, 0.001, 0.05) +
                0.5f * sine(190.0 * t) * attackDecay(t, 0.001, 0.03);
            break;
        }
        case Drum::Hat: {
            const float n = noise.next();
            v = 0.6f * (n - prev) * attackDecay(t, 0.0005, 0.022);
            prev = n;
            break;
        }
        }
        bus[out] += h.gain * v;
    }
}

}  // namespace pf::assetgen
