// The command line: any arguments (split at NUL bytes) give options inside their ranges, or
// status 2 and one error line; --help and --version exit 0 with text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (args.size() == 1 && args[0].empty()) args.clear();
    const pf::app::CommandLine cl = pf::app::parseCommandLine(args);
    if (!cl.options) {
        if (cl.status == 2) {
            pf::fuzz::checkErrorLine(cl.err);
        } else if (cl.status != 0 || cl.out.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const pf::app::Options& o = *cl.options;
    if (o.width < 16 || o.height < 16 || o.width > 16384 || o.height > 16384) __builtin_trap();
    if (o.frames != -1 && (o.frames < 1 || o.frames > 1000000000)) __builtin_trap();
    if (o.seconds != -1.0 && !(std::isfinite(o.seconds) && o.seconds > 0)) __builtin_trap();
    if (!(std::isfinite(o.dt) && o.dt >= 1e-4 && o.dt <= 1.0)) __builtin_trap();
    if (o.scene < -1) __builtin_trap();
    return 0;
}
