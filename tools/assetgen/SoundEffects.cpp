#include "SoundEffects.h"

#include <cmath>

namespace pf::assetgen {

namespace {

Signal blank(double seconds) {
    Signal s;
    s.rate = kEffectRate;
    s.samples.assign(static_cast<std::size_t>(seconds * kEffectRate), 0.0f);
    return s;
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Every effect leaves here the same way, so the level checks hold for all of them.
Signal master(Signal s, double peakDbfs) {
    blockDc(s);
    fadeInHead(s, 0.001);
    fadeOutTail(s, 0.02);
    normalisePeak(s, peakDbfs);
    return s;
}

// Brass-like tone: a harmonic series whose upper partials open up after the attack.
float brass(double t, double hz, double rate) {
    // Partial k falls off as k^-1.6 at the attack and k^-1 once open.
    static constexpr float kDark[] = {1.0f, 0.33f, 0.172f, 0.109f, 0.076f, 0.057f, 0.044f, 0.036f};
    static constexpr float kOpen[] = {1.0f, 0.5f, 0.333f, 0.25f, 0.2f, 0.167f, 0.143f, 0.125f};
    const auto bright = static_cast<float>(1.0 - std::exp(-t / 0.04));
    float v = 0.0f;
    for (int k = 1; k <= 8; ++k) {
        if (hz * k > rate * 0.45) break;
        const float amp = kDark[k - 1] + (kOpen[k - 1] - kDark[k - 1]) * bright;
        v += amp * sine(hz * k * t);
    }
    return v;
}

// Soft, hollow tone of odd harmonics, used for the sad sounds.
float hollow(double phase) {
    return sine(phase) + 0.3f * sine(3.0 * phase) + 0.12f * sine(5.0 * phase);
}

}  // namespace

Signal makeBlast() {
    Signal s = blank(0.8);
    Noise noise(0xB1A57);
    OnePoleLowPass crackFilter;
    // Two poles keep the rumble's hiss out of the tail.
    OnePoleLowPass rumbleFilter;
    OnePoleLowPass rumbleFilter2;
    rumbleFilter.setCutoff(260.0, s.rate);
    rumbleFilter2.setCutoff(260.0, s.rate);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        // Falling pitch gives the thump its weight.
        const double hz = 38.0 + 70.0 * std::exp(-t / 0.09);
        phase += hz / s.rate;
        const float boom = sine(phase) * attackDecay(t, 0.003, 0.22);
        const float n = noise.next();
        crackFilter.setCutoff(300.0 + 5200.0 * std::exp(-t / 0.05), s.rate);
        const float crack = crackFilter.process(n) * attackDecay(t, 0.001, 0.07);
        const float rumble =
            rumbleFilter2.process(rumbleFilter.process(n)) * attackDecay(t, 0.01, 0.3);
        const float mix = 1.1f * boom + 0.9f * crack + 2.6f * rumble;
        s.samples[i] = std::tanh(1.8f * mix);  // saturation makes it punch at lower peak level
    }
    return master(std::move(s), -1.0);
}

Signal makeCrash() {
    Signal s = blank(0.15);
    Noise noise(0xC2A54);
    // Inharmonic modes of a small hard body; the second, weaker hit is the other piece.
    struct Mode { double hz, amp, tau; };
    const Mode modes[] = {{820.0, 1.0, 0.030}, {1630.0, 0.6, 0.018},
                          {2470.0, 0.35, 0.012}, {3900.0, 0.2, 0.006}};
    const double hits[][2] = {{0.0, 1.0}, {0.018, 0.55}};
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        float v = 0.0f;
        for (const auto& hit : hits) {
            const double ht = t - hit[0];
            if (ht < 0.0) continue;
            const double pitch = hit[0] > 0.0 ? 1.07 : 1.0;
            for (const Mode& m : modes) {
                v += static_cast<float>(hit[1] * m.amp) * sine(m.hz * pitch * ht) *
                     attackDecay(ht, 0.0005, m.tau);
            }
            v += static_cast<float>(hit[1]) * 0.5f * noise.next() * attackDecay(ht, 0.0002, 0.002);
        }
        s.samples[i] = v;
    }
    return master(std::move(s), -2.0);
}

Signal makeShred() {
    Signal s = blank(0.5);
    Noise noise(0x5E2ED);
    BandPass sweep;
    double buzzPhase = 0.0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double u = t / 0.5;
        sweep.set(350.0 + 2600.0 * u * u, 2.5, s.rate);
        const float whoosh = sweep.process(noise.next());
        // The grind: a rough buzz, chopped at a rate that speeds up as the piece is eaten.
        buzzPhase += (70.0 + 40.0 * u) / s.rate;
        const float saw = static_cast<float>(2.0 * (buzzPhase - std::floor(buzzPhase)) - 1.0);
        const float chop = 0.5f + 0.5f * sine(t * (28.0 + 30.0 * u));
        const float env = static_cast<float>(std::min(1.0, t / 0.03) * std::exp(-t / 0.22));
        s.samples[i] = env * (1.4f * whoosh + 0.35f * saw * chop);
    }
    return master(std::move(s), -3.0);
}

Signal makeWhiteLoss() {
    Signal s = blank(0.8);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        // A sigh from A4 down a fifth to D4, with a vibrato that widens as it sinks.
        const double glide = 1.0 - std::exp(-t / 0.25);
        const double note = 69.0 - 7.0 * glide + 0.25 * glide * sine(5.5 * t);
        phase += midiHz(note) / s.rate;
        const float env = static_cast<float>(std::min(1.0, t / 0.02)) * gateRelease(t, 0.45, 0.12);
        s.samples[i] = env * hollow(phase);
    }
    // A held tone sounds much louder than a hit of the same peak.
    return master(std::move(s), -6.0);
}

Signal makeVictory() {
    Signal s = blank(2.0);
    // C major: four rising notes, then the full chord held, with a glint on top.
    const double arpeggio[] = {72.0, 76.0, 79.0, 84.0};
    const double chord[] = {72.0, 76.0, 79.0, 84.0, 60.0};
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        float v = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const double nt = t - 0.11 * k;
            if (nt < 0.0) continue;
            v += 0.5f * brass(nt, midiHz(arpeggio[k]), s.rate) * attackDecay(nt, 0.01, 0.18);
        }
        const double ct = t - 0.46;
        if (ct >= 0.0) {
            const float env = static_cast<float>(std::min(1.0, ct / 0.03)) *
                              (0.6f + 0.4f * static_cast<float>(std::exp(-ct / 0.15))) *
                              gateRelease(ct, 1.0, 0.18);
            for (double n : chord) v += 0.3f * env * brass(ct, midiHz(n), s.rate);
            for (int k = 0; k < 3; ++k) {
                const double bt = ct - 0.08 * k;
                if (bt < 0.0) continue;
                v += 0.18f * sine(midiHz(96.0 + 4.0 * k) * bt) * attackDecay(bt, 0.002, 0.25);
            }
        }
        s.samples[i] = v;
    }
    return master(std::move(s), -3.0);
}

Signal makeDefeat() {
    Signal s = blank(1.5);
    // C minor falling: G, E flat, C, then a low C that droops a little.
    const double notes[][3] = {{67.0, 0.0, 0.28}, {63.0, 0.3, 0.28}, {60.0, 0.6, 0.28},
                               {55.0, 0.9, 0.45}};
    for (const auto& n : notes) {
        double phase = 0.0;
        const bool last = n[1] > 0.8;
        for (std::size_t i = static_cast<std::size_t>(n[1] * s.rate); i < s.samples.size(); ++i) {
            const double nt = static_cast<double>(i) / s.rate - n[1];
            const double droop = last ? -0.6 * (1.0 - std::exp(-nt / 0.3)) : 0.0;
            const double vibrato = last ? 0.2 * std::min(1.0, nt / 0.2) * sine(5.0 * nt) : 0.0;
            phase += midiHz(n[0] + droop + vibrato) / s.rate;
            const float env = static_cast<float>(std::min(1.0, nt / 0.015)) *
                              gateRelease(nt, n[2], last ? 0.15 : 0.06);
            s.samples[i] += 0.5f * env * hollow(phase);
            s.samples[i] += 0.25f * env * sine(0.5 * phase);  // octave below for body
        }
    }
    return master(std::move(s), -3.0);
}

Signal makeClick() {
    Signal s = blank(0.05);
    Noise noise(0xC11C);
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        s.samples[i] = sine(1900.0 * t) * attackDecay(t, 0.0005, 0.006) +
                       0.4f * noise.next() * attackDecay(t, 0.0002, 0.0015);
    }
    return master(std::move(s), -6.0);
}

}  // namespace pf::assetgen
