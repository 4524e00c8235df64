// Input scripts: any bytes parse to actions or to one error line naming the file and line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Driver.h"
#include "platform/input/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (pf::app::registerCoreActions(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto r = pf::parseScript(text, "fuzz.jsonl");
    if (!r) {
        const std::string& e = r.error();
        if (e.rfind("fuzz.jsonl: line ", 0) != 0 || e.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    for (const auto& a : r.value())
        if (a.frame < 0 || a.line < 1) __builtin_trap();
    return 0;
}
