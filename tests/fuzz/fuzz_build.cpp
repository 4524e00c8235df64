// build.json: any bytes give a build list whose every scene exists and parses, or one error line.
// Scene names resolve against the test fixtures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = pf::fuzz::scratch() + "/build";
    pf::fuzz::writeBytes(dir + "/build.json", data, size);
    pf::content::setRoots({dir, std::string(PF_FIXTURES) + "/driver"});
    auto& scenes = pf::SceneManager::get();
    scenes.reset();
    scenes.setBuildList({});
    pf::Status s = scenes.loadBuildList();
    if (!s) {
        pf::fuzz::checkErrorLine(s.error());
        return 0;
    }
    if (scenes.sceneCount() < 1) __builtin_trap();
    for (const auto& name : scenes.scenes())
        if (pf::content::resolve(name).empty()) __builtin_trap();
    return 0;
}
