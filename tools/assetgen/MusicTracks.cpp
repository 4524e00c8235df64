// The three background tracks. Melodies put chord tones on the beats and move by step between
// them; every track ends on the tonic so that it runs straight back into its opening bars.
#include "Music.h"

namespace pf::assetgen {

namespace {

// G major, 112 bpm: marimba over electric piano, light kit.
Track sunnyTrack() {
    // The views point at string literals, which outlive this function, so the returned Track may
    // keep them. The two literals join into one, and the separator ending the first keeps "." and
    // "4" from fusing into one token.
    constexpr std::string_view a =
        "4 - 2 4 7 - 6 - | 4 - - 6 8 - 6 4 | 5 - 7 - 9 - 7 5 | 3 - 5 - 7 - - . |"
        "4 - 2 4 7 - 6 - | 5 - 3 5 7 - 5 - | 4 - 6 - 8 - 6 - | 7 - - - - - . .";
    constexpr std::string_view b =
        "9 - - 8 7 - 5 - | 7 - 5 - 3 - 5 - | 4 - - 7 9 - 7 - | 8 - - 6 4 - 6 - |"
        "9 - 10 9 7 - 5 - | 7 - 5 7 10 - - 9 | 8 - - - 6 - 8 - | 11 - - - 8 - 6 -";
    // Initialisers must follow the order of Track's fields, and those left out keep their
    // defaults: here compGain, drumGain and, in most sections, full drums. The sections add up to
    // 28 bars, 60 s.
    return {
        .file = "music1.wav",
        .bpm = 112.0,
        .eighthsPerBar = 8,
        .tonic = 67,
        .lead = Voice::Marimba,
        .comp = Voice::ElectricPiano,
        .bass = Voice::Bass,
        .compPattern = "c--c--c-",
        .bassPattern = "0--2-3-2",
        .kick = "x...x...",
        .snare = "..o...o.",
        .hat = ".x.x.x.x",
        .sections = {
            {.chords = "I V vi IV", .drums = Drums::HatsOnly},
            {.chords = "I V vi IV I IV V I", .melody = a},
            {.chords = "vi IV I V vi IV V V", .melody = b},
            {.chords = "I V vi IV I IV V I", .melody = a, .harmony = true},
        },
        .leadGain = 0.4f,
        .bassGain = 0.26f,
    };
}

// F major, 96 bpm: flute over a chorused pad, round bass, brushed kit.
Track driftTrack() {
    // Degree 0 in the second bar is the lowest note; the harmony repeat adds -2 below it, MIDI 62
    // under 65.
    constexpr std::string_view a =
        "2 - - - 4 - 2 1 | 0 - - - 5 - - . | 5 - 4 3 5 - 7 - | 6 - - - 4 - - . |"
        "2 - - - 4 - 7 - | 9 - - 7 5 - - . | 5 - 3 - 1 - 3 - | 4 - - - - - . .";
    constexpr std::string_view b =
        "7 - - 5 3 - 5 - | 8 - - 6 4 - 6 - | 6 - - 4 2 - 4 - | 5 - - - 7 - 9 - |"
        "8 - 7 - 5 - 3 - | 4 - 6 - 8 - 11 - | 9 - - 7 - - 4 - | 7 - - - - - . .";
    // The comp pattern holds one chord for the whole bar, 2.5 s at this tempo, which gives the
    // pad's 0.35 s attack time to swell. The 28 bars last 70 s.
    return {
        .file = "music2.wav",
        .bpm = 96.0,
        .eighthsPerBar = 8,
        .tonic = 65,
        .lead = Voice::Flute,
        .comp = Voice::Pad,
        .bass = Voice::Bass,
        .compPattern = "c-------",
        .bassPattern = "0---2-0-",
        .kick = "x...o...",
        .snare = "....o...",
        .hat = "oooxooox",
        .sections = {
            {.chords = "I vi IV V", .drums = Drums::HatsOnly},
            {.chords = "I vi IV V I vi ii V", .melody = a},
            {.chords = "IV V iii vi ii V I I", .melody = b},
            {.chords = "I vi IV V I vi ii V", .melody = a, .harmony = true},
        },
        .leadGain = 0.32f,
        .compGain = 0.065f,
        .bassGain = 0.26f,
        .drumGain = 0.26f,
    };
}

// D major waltz, 3/4 at 132 bpm: music box over harp arpeggios and plucked bass.
Track waltzTrack() {
    // Six tokens to the bar here, so eight bars need 48.
    constexpr std::string_view a =
        "7 - - 4 2 4 | 5 - - 3 5 7 | 9 - 7 - 4 - | 8 - - - 6 - |"
        "9 - - 7 5 7 | 10 - - 7 5 - | 8 - 6 - 4 - | 7 - - - - .";
    // Degree 12 is MIDI 95, about 1976 Hz. There renderNote drops the music box's sixth harmonic,
    // as it lies above 0.45 of the sample rate.
    constexpr std::string_view b =
        "12 - - 9 7 9 | 11 - - 9 6 - | 10 - - 7 5 7 | 9 - 7 - 4 - |"
        "8 - - 5 3 5 | 6 - 8 - 11 - | 9 - - 7 4 - | 8 - - - 6 -";
    // The comp rests on the first beat, where the bass strikes, then alternates the middle and
    // upper tones of the sorted chord. The silent snare still needs six characters to pass
    // renderTrack's length check. The 44 bars last 60 s.
    return {
        .file = "music3.wav",
        .bpm = 132.0,
        .eighthsPerBar = 6,
        .tonic = 74,
        .lead = Voice::MusicBox,
        .comp = Voice::Harp,
        .bass = Voice::PluckBass,
        .compPattern = "..1212",
        .bassPattern = "0-----",
        .kick = "x.....",
        .snare = "......",
        .hat = "..o.o.",
        .sections = {
            {.chords = "I IV I V", .drums = Drums::None},
            {.chords = "I IV I V vi IV V I", .melody = a, .drums = Drums::HatsOnly},
            {.chords = "vi iii IV I ii V I V", .melody = b},
            {.chords = "I IV I V vi IV V I", .melody = a, .harmony = true},
            {.chords = "vi iii IV I ii V I V", .melody = b},
            {.chords = "I IV I V vi IV V I", .melody = a},
        },
        .leadGain = 0.3f,
        .compGain = 0.16f,
        .bassGain = 0.4f,
        .drumGain = 0.24f,
    };
}

}  // namespace

const std::vector<Track>& musicTracks() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Track> tracks = {sunnyTrack(), driftTrack(), waltzTrack()};
    return tracks;
}

}  // namespace pf::assetgen
