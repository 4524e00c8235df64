// The game's command line and frame loop driver, shared by the executable and the tests.
#pragma once
#include <string>
#include <vector>

namespace pf::app {

// Runs the game with the given arguments (argv[0] excluded). Returns the exit status:
// 0 for a normal end, 2 for bad arguments or unreadable content (one line on stderr).
int run(const std::vector<std::string>& args);

}  // namespace pf::app
