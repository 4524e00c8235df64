// The game's command line and frame loop driver, shared by the executable and the tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pf::app {

struct Options {
    bool headless = false;
    std::string dataDir, contentDir, input, dump, screenshot, language, record;  // contentDir: the build's
    int scene = -1;
    long long frames = -1;
    double seconds = -1.0, dt = 1.0 / 60.0;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int width = 1280, height = 720;
};

// The command line read: options to run with, or else the status to exit with and what to print
// (out for --help and --version; err, one line without the "piecefall: " prefix, for a fault).
struct CommandLine {
    std::optional<Options> options;
    int status = 0;
    std::string out, err;
};
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs the game with the given arguments (argv[0] excluded). Returns the exit status:
// 0 for a normal end, 2 for bad arguments or unreadable content (one line on stderr).
int run(const std::vector<std::string>& args);

// Registers the input-script actions the driver itself carries out (down, up, axis, app, send,
// dump, dt, seed). run() does this; tests of the script parser call it directly.
void registerCoreActions();

}  // namespace pf::app
