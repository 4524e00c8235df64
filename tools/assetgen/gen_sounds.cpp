// gen_sounds OUTDIR: synthesises the game's sound effects (44100 Hz) and music tracks
// (22050 Hz) as 16-bit mono PCM WAV files. The output depends on nothing but this program, so
// the build regenerates it only when the generator changes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "Music.h"
#include "OutDir.h"
#include "SoundEffects.h"
#include "Wav.h"

namespace {

using pf::assetgen::Signal;

struct Effect {
    const char* file;
    Signal (*make)();
};

constexpr Effect kEffects[] = {
    {"blast.wav", pf::assetgen::makeBlast},
    {"crash.wav", pf::assetgen::makeCrash},
    {"shred.wav", pf::assetgen::makeShred},
    {"white_loss.wav", pf::assetgen::makeWhiteLoss},
    {"victory.wav", pf::assetgen::makeVictory},
    {"defeat.wav", pf::assetgen::makeDefeat},
    {"click.wav", pf::assetgen::makeClick},
};

bool write(const std::filesystem::path& path, const Signal& signal) {
    std::string error;
    if (!pf::assetgen::writeWav(path, signal, error)) {
        std::fprintf(stderr, "gen_sounds: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir;
    if (const int status = pf::assetgen::prepareOutDir(argc, argv, "gen_sounds", dir)) return status;
    try {
        for (const Effect& e : kEffects) {
            if (!write(dir / e.file, e.make())) return 1;
        }
        for (const auto& track : pf::assetgen::musicTracks()) {
            if (!write(dir / track.file, pf::assetgen::renderTrack(track))) return 1;
        }
    } catch (const std::exception& e) {
        // A malformed score is a programming error in the track tables; say which.
        std::fprintf(stderr, "gen_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
