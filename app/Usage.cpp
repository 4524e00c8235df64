/*
 * Supplies the CLI11 formatter whose usage section is one fixed block of text, not a line
 * assembled from the registered options; the rest of the help keeps CLI11's own layout.
 */
#include "app/Usage.h"

namespace pf::app {
namespace {

constexpr const char* kUsage =
    "piecefall [--headless] [--data-dir DIR] [--content DIR] [--scene N] [--frames N | --seconds T]\n"
    "          [--dt S] [--input FILE] [--dump FILE] [--screenshot FILE] [--size WxH]\n"
    "          [--language NAME] [--seed N] [--record FILE] [--version] [--help]\n";

class Usage : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override { return std::string("\n") + kUsage; }
};

}  // namespace

std::shared_ptr<CLI::Formatter> usageFormatter() { return std::make_shared<Usage>(); }

}  // namespace pf::app
