/*
 * Passes the arguments after the program name to the solver.
 */
#include <string>
#include <vector>

#include "app/Solver.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pf::app::solveMain(args);
}
