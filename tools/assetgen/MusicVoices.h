// The music's instruments: one note of a voice, or one drum hit, added into a looping bus.
#pragma once
#include <cstdint>
#include <vector>

#include "Music.h"

namespace pf::assetgen {

struct Note {
    Voice voice;
    double start;  // seconds from the start of the track
    double gate;   // how long the note is held, in seconds
    double midi;
    float gain;
};

// Adds the note into `bus`, wrapping past the end so the loop point is seamless.
void renderNote(const Note& n, std::vector<float>& bus, int rate);

enum class Drum { Kick, Snare, Hat };

struct Hit {
    Drum drum;
    double start;
    float gain;
};

// Adds the hit into `bus`, wrapping like renderNote; `seed` fixes its noise.
void renderHit(const Hit& h, std::vector<float>& bus, int rate, std::uint64_t seed);

}  // namespace pf::assetgen
