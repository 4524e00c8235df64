/*
 * Appends each line to an in-memory list and, unless quiet, prints it to stderr.
 */
#include "platform/log/Log.h"

#include <cstdio>

namespace pf::log {
namespace {
// A function-local static, so lines logged during static initialisation find the list already
// built.
std::vector<Line>& lines() {
    static std::vector<Line> all;
    return all;
}
bool gQuiet = false;

void emit(Level level, std::string_view text) {
    lines().push_back({level, std::string(text)});
    if (!gQuiet) {
        // The precision limits the print, as a string_view need not end in a null.
        std::fprintf(stderr, "%s%.*s\n", level == Level::Error ? "error: " : "", static_cast<int>(text.size()),
                     text.data());
    }
}
}  // namespace

void info(std::string_view text) { emit(Level::Info, text); }
void error(std::string_view text) { emit(Level::Error, text); }
const std::vector<Line>& captured() { return lines(); }
void clearCapture() { lines().clear(); }
void setQuiet(bool quiet) { gQuiet = quiet; }

}  // namespace pf::log
