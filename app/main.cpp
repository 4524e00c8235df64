#include <string>
#include <vector>

#include "app/Driver.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pf::app::run(args);
}
