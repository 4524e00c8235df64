// Input scripts applied to a running game: any script that parses is played on the first level
// (a frame per scripted frame, at most a few seconds), and nothing it does crashes the engine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Driver.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
constexpr std::int64_t kMaxFrames = 120;

bool setUp() {
    pf::app::registerCoreActions();
    pf::content::setRoots({PF_CONTENT, PF_ASSETS});
    return pf::fuzz::startEngine(PF_CONTENT, PF_ASSETS);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    auto script = pf::parseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.jsonl");
    if (!script) return 0;
    auto& engine = pf::Engine::get();
    engine.reset();
    pf::content::setRoots({PF_CONTENT, PF_ASSETS});
    auto& scenes = pf::SceneManager::get();
    if (!scenes.loadBuildList() || !scenes.loadNow(0)) __builtin_trap();  // the shipped level loads
    std::size_t next = 0;
    const auto& actions = script.value();
    for (std::int64_t f = 0; f < kMaxFrames && !engine.finished(); ++f) {
        for (; next < actions.size() && actions[next].frame <= f; ++next) {
            const auto& a = actions[next];
            if (a.kind == "dump") continue;  // writes files of the script's choosing
            if (const auto* h = pf::ScriptActions::get().find(a.kind)) h->apply(a.value);
        }
        if (next >= actions.size() && f > 30) break;
        engine.frame(1.0f / 60.0f);
    }
    pf::log::clearCapture();
    return 0;
}
