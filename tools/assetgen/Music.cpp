/*
 * Expands a track's chord, melody and pattern strings into timed notes and drum hits, renders them
 * into sample buffers and masters the sum. renderTrack drives it all: it sizes the buffers from
 * the chord count, then walks the sections bar by bar while the play helpers append to lists that
 * are rendered only afterwards. One Noise generator passes through the melody, comp and bass calls
 * in turn, so their order is part of the result: adding a note changes the loudness of those
 * generated after it.
 */
#include "Music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "MusicVoices.h"

namespace pf::assetgen {

namespace {

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};

int degreeToMidi(int tonic, int degree) {
    // Rounds towards minus infinity, because plain division would put -1 in octave 0 with a
    // negative index. Degree -1 gives octave -1 and step 6, so tonic - 12 + 11, a semitone below
    // the tonic; -7 gives octave -1 and step 0.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int step = degree - octave * 7;
    return tonic + 12 * octave + kMajor[step];
}

// Returns the root as a scale degree from 0 to 6, so "V" gives 4. The match is case-sensitive and
// "v" throws; major or minor comes from the scale steps stacked on the root.
int chordRoot(std::string_view numeral) {
    static constexpr std::string_view kNumerals[] = {"I", "ii", "iii", "IV", "V", "vi", "vii"};
    for (int i = 0; i < 7; ++i) {
        if (numeral == kNumerals[i]) return i;
    }
    throw std::invalid_argument("unknown chord numeral \"" + std::string(numeral) + "\"");
}

// Bar lines are only there for the reader; they separate tokens like spaces.
std::vector<std::string_view> words(std::string_view text) {
    // The tokens are views into `text`, so its characters must outlive them.
    constexpr std::string_view kSeparators = " \n|";
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t begin = text.find_first_not_of(kSeparators, i);
        if (begin == std::string_view::npos) break;
        // The last token may have no separator after it; min turns npos into the end of the text.
        const std::size_t end = std::min(text.find_first_of(kSeparators, begin), text.size());
        out.push_back(text.substr(begin, end - begin));
        i = end;
    }
    return out;
}

// Places each chord tone near `centre` so that successive chords move by small steps.
std::vector<int> voiceChord(int tonic, int root, int centre) {
    std::vector<int> tones;
    for (int k = 0; k < 3; ++k) {
        // Takes every other scale degree, then folds it by octaves into the twelve semitones
        // centre - 5 to centre + 6, where each pitch class has exactly one place. With tonic 55
        // and centre 59, V starts as 62, 66, 69 and ends as 62, 54, 57.
        int midi = degreeToMidi(tonic, root + 2 * k);
        while (midi < centre - 5) midi += 12;
        while (midi >= centre + 7) midi -= 12;
        tones.push_back(midi);
    }
    // From here an index means height, not chord role: the V above becomes 54, 57, 62, 66, with
    // its third at index 0.
    std::sort(tones.begin(), tones.end());
    tones.push_back(tones.front() + 12);
    return tones;
}

// The bass takes the chord in root position, in the octave below the tonic's bass note.
std::vector<int> bassChord(int bassTonic, int root) {
    std::vector<int> tones;
    for (int degree : {root, root + 2, root + 4, root + 7}) {
        tones.push_back(degreeToMidi(bassTonic, degree));
    }
    // Only vi and vii start more than a fifth up: vi moves from 9 semitones above to 3 below,
    // while V stays at 7. All four tones drop together, which keeps the root lowest.
    if (tones[0] > bassTonic + 7) {
        for (int& t : tones) t -= 12;
    }
    return tones;
}

// Deterministic small variations of loudness, so repeated notes do not sound machine-stamped.
float humanise(Noise& noise) { return 1.0f + 0.06f * noise.next(); }

// Turns a per-eighth pattern of one bar into notes of one voice.
void playPattern(std::string_view pattern, const std::vector<int>& tones, int barStart,
                 double eighth, Voice voice, float gain, Noise& noise, std::vector<Note>& out) {
    const int n = static_cast<int>(pattern.size());
    for (int i = 0; i < n; ++i) {
        const char c = pattern[i];
        // Holds were already counted into the note before them. One that opens the bar or follows
        // a rest is silent, so no note crosses a bar line here.
        if (c == '-' || c == '.') continue;
        int len = 1;
        while (i + len < n && pattern[i + len] == '-') ++len;
        const double start = (barStart + i) * eighth;
        // Drawn once per event, so the three notes of a chord share one loudness.
        const float g = gain * humanise(noise) * (i == 0 ? 1.0f : 0.85f);
        if (c == 'c') {
            for (int k = 0; k < 3; ++k) {
                out.push_back({voice, start, len * eighth, double(tones[k]), g});
            }
        } else if (c >= '0' && c <= '3') {
            out.push_back({voice, start, len * eighth, double(tones[c - '0']), g});
        } else {
            throw std::invalid_argument(std::string("bad pattern character '") + c + "'");
        }
    }
}

void playDrums(std::string_view pattern, Drum drum, int barStart, double eighth, float gain,
               std::vector<Hit>& out) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Any other character is silence, not an error as in playPattern.
        const float level = pattern[i] == 'x' ? 1.0f : pattern[i] == 'o' ? 0.5f : 0.0f;
        if (level > 0.0f) out.push_back({drum, (barStart + double(i)) * eighth, gain * level});
    }
}

void playMelody(const Section& section, const Track& track, int sectionStart, double eighth,
                Noise& noise, std::vector<Note>& out) {
    const auto tokens = words(section.melody);
    const int n = static_cast<int>(tokens.size());
    for (int i = 0; i < n; ++i) {
        // Tokens run through the whole section, so unlike in playPattern a hold can carry a note
        // across bars.
        if (tokens[i] == "-" || tokens[i] == ".") continue;
        int len = 1;
        while (i + len < n && tokens[i + len] == "-") ++len;
        const int degree = std::stoi(std::string(tokens[i]));
        const double start = (sectionStart + i) * eighth;
        const bool downbeat = i % track.eighthsPerBar == 0;
        const float g = track.leadGain * humanise(noise) * (downbeat ? 1.0f : 0.88f);
        out.push_back(
            {track.lead, start, len * eighth, double(degreeToMidi(track.tonic, degree)), g});
        // Two degrees down stays in the scale, so the gap is three or four semitones. It reuses
        // `g`, leaving the noise sequence the same with or without harmony.
        if (section.harmony) {
            out.push_back({track.lead, start, len * eighth,
                           double(degreeToMidi(track.tonic, degree - 2)), 0.5f * g});
        }
    }
}

// Feedback echo over a looping buffer: two passes let the end's echoes land on the start.
void loopingEcho(std::vector<float>& bus, std::size_t delay, float feedback, float wet) {
    const std::size_t size = bus.size();
    std::vector<float> y(size, 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < size; ++i) {
            // The first pass finds silence where the index wraps; the second finds the echoes left
            // at the end by the first. `delay` must not exceed `size`, or the wrapped index
            // underflows.
            y[i] = bus[i] + feedback * y[i >= delay ? i - delay : i + size - delay];
        }
    }
    // y minus bus is the echoes alone, so the dry signal keeps its full level.
    for (std::size_t i = 0; i < size; ++i) bus[i] += wet * (y[i] - bus[i]);
}

}  // namespace

Signal renderTrack(const Track& track) {
    // Seconds per eighth note, half of 60 / bpm.
    const double eighth = 30.0 / track.bpm;
    int totalEighths = 0;
    for (const Section& s : track.sections) {
        totalEighths += static_cast<int>(words(s.chords).size()) * track.eighthsPerBar;
    }
    // Rounded once over the whole track, so no error builds up per bar: 224 eighths at 112 bpm are
    // 60 s, or 1323000 samples.
    const auto size = static_cast<std::size_t>(std::llround(totalEighths * eighth * kMusicRate));

    // A short pattern would leave a gap and a long one would spill into the next bar. Drum
    // patterns are checked even if no section plays them.
    for (std::string_view pattern :
         {track.compPattern, track.bassPattern, track.kick, track.snare, track.hat}) {
        if (pattern.size() != static_cast<std::size_t>(track.eighthsPerBar)) {
            throw std::invalid_argument(std::string(track.file) + ": pattern \"" +
                                        std::string(pattern) + "\" is not one bar long");
        }
    }

    // Seeded from the track's own data, so every run renders the same samples; a new tonic or
    // tempo also changes the loudness variations.
    Noise noise(0x5EED0000u + static_cast<std::uint64_t>(track.tonic) * 1000 +
                static_cast<std::uint64_t>(track.bpm));
    std::vector<Note> leadNotes;
    std::vector<Note> backingNotes;
    std::vector<Hit> hits;
    int barStart = 0;
    for (const Section& section : track.sections) {
        const int sectionStart = barStart;
        if (!section.melody.empty()) {
            const auto tokens = words(section.melody);
            const auto bars = words(section.chords).size();
            // Holds and rests count as tokens but bar lines do not, so eight bars of eight need 64
            // tokens, and a misplaced bar line goes unnoticed.
            if (tokens.size() != bars * track.eighthsPerBar) {
                throw std::invalid_argument(std::string(track.file) + ": melody of " +
                                            std::to_string(tokens.size()) + " eighths over " +
                                            std::to_string(bars) + " bars");
            }
            playMelody(section, track, sectionStart, eighth, noise, leadNotes);
        }
        for (std::string_view numeral : words(section.chords)) {
            const int root = chordRoot(numeral);
            // The window runs from 13 to 2 semitones below the tonic, which keeps the three chord
            // tones under melody degree 0.
            const auto compTones = voiceChord(track.tonic - 12, root, track.tonic - 8);
            const auto bass = bassChord(track.tonic - 24, root);
            playPattern(track.compPattern, compTones, barStart, eighth, track.comp, track.compGain,
                        noise, backingNotes);
            playPattern(track.bassPattern, bass, barStart, eighth, track.bass, track.bassGain,
                        noise, backingNotes);
            if (section.drums != Drums::None) {
                playDrums(track.hat, Drum::Hat, barStart, eighth, track.drumGain, hits);
            }
            if (section.drums == Drums::Full) {
                playDrums(track.kick, Drum::Kick, barStart, eighth, track.drumGain, hits);
                playDrums(track.snare, Drum::Snare, barStart, eighth, track.drumGain, hits);
            }
            barStart += track.eighthsPerBar;
        }
    }

    // The lead has its own buffer so that the echo leaves chords, bass and drums dry.
    std::vector<float> lead(size, 0.0f);
    std::vector<float> mix(size, 0.0f);
    for (const Note& n : leadNotes) renderNote(n, lead, kMusicRate);
    for (const Note& n : backingNotes) renderNote(n, mix, kMusicRate);
    // Each hit gets its own seed, so repeated hats differ from one another but not from run to
    // run.
    std::uint64_t hitSeed = 0xD2D2;
    for (const Hit& h : hits) renderHit(h, mix, kMusicRate, ++hitSeed);
    // Three eighths, about 0.80 s at 112 bpm, so the echoes fall on the note grid.
    loopingEcho(lead, static_cast<std::size_t>(std::llround(3 * eighth * kMusicRate)), 0.3f, 0.3f);
    for (std::size_t i = 0; i < size; ++i) mix[i] += lead[i];

    Signal out;
    out.rate = kMusicRate;
    out.samples = std::move(mix);
    // Must come before normalising, since shifting the samples changes their peak.
    removeMean(out);
    normalisePeak(out, -3.0);
    return out;
}

}  // namespace pf::assetgen
