// The command line as `piecefall --help` prints it, above the list of options: the same lines
// as the README's "Command line" block (a test compares the two).
#pragma once
#include <CLI/CLI.hpp>
#include <memory>

namespace pf::app {

std::shared_ptr<CLI::Formatter> usageFormatter();

}  // namespace pf::app
