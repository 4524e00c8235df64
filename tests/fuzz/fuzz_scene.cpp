// Scene and template documents: any bytes either load (and then run a frame) or fail with a
// message of one line; nothing crashes or leaks. Templates named inside resolve against the test
// fixtures.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = pf::fuzz::startEngine(PF_FIXTURES);
    (void)ready;
    auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    auto made = pf::buildObjects(doc, "fuzz.json");
    if (made) {
        pf::world().awaken(made.value());
        pf::Engine::get().frame(1.0f / 60.0f);
        (void)pf::Engine::get().dump();
    } else {
        pf::fuzz::checkErrorLine(made.error());  // a failed load says why, on one line
    }
    pf::Engine::get().reset();
    pf::log::clearCapture();
    return 0;
}
