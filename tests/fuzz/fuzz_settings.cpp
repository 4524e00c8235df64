// The settings file: parse never crashes, and what it accepts writes back to the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/settings/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = pf::Settings::parse(text);
    if (!parsed) {
        if (parsed.error().empty()) __builtin_trap();
        return 0;
    }
    auto again = pf::Settings::parse(pf::Settings::serialise(parsed.value()));
    if (!again || again.value() != parsed.value()) __builtin_trap();
    return 0;
}
