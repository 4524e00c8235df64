/*
 * Encodes a clip completely in memory and then writes it to disk in one call. The helpers append
 * little-endian fields to a single buffer, so the order of the calls is the file layout. Failures
 * to open or write are reported through the error string and the return value, not by exceptions
 * of its own.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace pf::assetgen {

namespace {

// Low byte first, as RIFF requires: 44100 is stored as 44 AC.
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// Copies exactly four characters and no terminator, so the tag must have at least four.
void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool writeWav(const std::filesystem::path& path, const Signal& signal, std::string& error) {
    const auto dataBytes = static_cast<std::uint32_t>(signal.samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts everything after the first 8 bytes of the file, so 100 samples give 36 + 200 = 236.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(signal.rate));
    put32(out, static_cast<std::uint32_t>(signal.rate * 2));
    put16(out, 2);   // block align
    put16(out, 16);  // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (float x : signal.samples) {
        // Halves round away from zero: 0.5 scales to 16383.5 and is stored as 16384, and -0.5 as
        // -16384.
        const long q = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = path.string() + ": cannot open for writing: " + std::strerror(errno);
        return false;
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        error = path.string() + ": write failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pf::assetgen
