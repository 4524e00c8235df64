// TrueType files are read by stb_truetype (our 3D text) and by ImGui's copy of it (the GUI), and
// neither checks offsets: a damaged font reads past its bytes or asserts. checkTrueType walks
// every structure they use, with bounds checks, before either sees the file.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf::render {

// Nothing when stb_truetype can use the font at offset 0 of these bytes without reading outside
// them; otherwise what is wrong, e.g. "table \"glyf\" ends past the end of the file".
Status checkTrueType(const std::vector<unsigned char>& data);

// Reads a whole font file and checks it; the error line names the file.
Result<std::vector<unsigned char>> readTrueType(const std::string& path);

}  // namespace pf::render
