// Writes a mono clip as a canonical 44-byte-header RIFF/WAVE file, 16-bit signed PCM.
#pragma once
#include <filesystem>
#include <string>

#include "Synth.h"

namespace pf::assetgen {

// Samples are rounded and clamped to +-32767 (never -32768, so the scale is symmetric).
// Returns false and fills `error` when the file cannot be written.
[[nodiscard]] bool writeWav(const std::filesystem::path& path, const Signal& signal,
                            std::string& error);

}  // namespace pf::assetgen
