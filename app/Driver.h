// The game's command line and frame loop driver, shared by the executable and the tests.
#pragma once
#include <string>
#include <vector>

namespace pf::app {

// Runs the game with the given arguments (argv[0] excluded). Returns the exit status:
// 0 for a normal end, 2 for bad arguments or unreadable content (one line on stderr).
int run(const std::vector<std::string>& args);

// Registers the input-script actions the driver itself carries out (down, up, axis, app, send,
// dump, dt, seed). run() does this; tests of the script parser call it directly.
void registerCoreActions();

}  // namespace pf::app
