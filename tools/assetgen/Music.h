// Background music written as data and rendered by a small additive/FM synthesiser.
//
// A track is a list of sections over the major scale of its tonic. Notes are placed on an
// eighth-note grid, so the tempo is exact. Each track is rendered into a buffer exactly as long
// as its bars, and every note tail and echo that runs past the end wraps round to the start:
// played back to back, the file loops without a seam.
#pragma once
#include <string_view>
#include <vector>

#include "Synth.h"

namespace pf::assetgen {

// Music is stored at half the effects' rate: it carries nothing above 10 kHz, and the three
// tracks stay a few megabytes. SDL_mixer resamples on load.
constexpr int kMusicRate = 22050;

enum class Voice { Marimba, ElectricPiano, Flute, MusicBox, Pad, Harp, Bass, PluckBass };

enum class Drums { None, HatsOnly, Full };

struct Section {
    // One chord per bar, roman numerals of the major scale: "I V vi IV".
    std::string_view chords = {};
    // One token per eighth: a scale degree (0 = tonic, 7 = the octave above, negatives below),
    // "-" holds the previous note, "." is a rest, "|" is ignored. Empty: no melody.
    std::string_view melody = {};
    bool harmony = false;  // doubles the melody a diatonic third below
    Drums drums = Drums::Full;
};

struct Track {
    const char* file;
    double bpm;
    int eighthsPerBar;
    int tonic;  // MIDI note of melody degree 0
    Voice lead;
    Voice comp;
    Voice bass;
    // One character per eighth of a bar: "c" the whole chord, "0".."3" one tone of it (root,
    // third, fifth, octave), "-" holds, "." rests.
    std::string_view compPattern;
    std::string_view bassPattern;  // same characters, two octaves below the tonic
    // One character per eighth: "x" a hit, "o" a soft hit, "." nothing.
    std::string_view kick;
    std::string_view snare;
    std::string_view hat;
    std::vector<Section> sections;
    float leadGain = 0.35f;
    float compGain = 0.15f;
    float bassGain = 0.35f;
    float drumGain = 0.3f;
};

const std::vector<Track>& musicTracks();

// Renders and masters a track: no DC, peak at -3 dBFS, loops seamlessly.
Signal renderTrack(const Track& track);

}  // namespace pf::assetgen
