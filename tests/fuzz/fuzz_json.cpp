// The JSON reader every content file goes through: any bytes give a document, or one error line
// naming the file; an accepted document can be copied, compared and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto doc = pf::content::parseJson(text, "fuzz.json");
    if (!doc) {
        pf::fuzz::checkErrorLine(doc.error());
        if (doc.error().rfind("fuzz.json: ", 0) != 0) __builtin_trap();
        return 0;
    }
    const nlohmann::json copy = doc.value();
    if (copy != doc.value()) __builtin_trap();
    (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
