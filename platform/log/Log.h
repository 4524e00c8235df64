// Plain log lines, info and error. Every line goes to stderr (unless quiet) and to an in-memory
// capture that dumps and tests read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pf::log {

enum class Level { Info, Error };

struct Line {
    Level level;
    std::string text;
};

void info(std::string_view text);
void error(std::string_view text);

// The capture holds every line since the last clear (a new run or a test).
const std::vector<Line>& captured();
void clearCapture();
// Headless tests silence stderr; the capture still records everything.
void setQuiet(bool quiet);

}  // namespace pf::log
