// Input script actions that need the camera or the screen size:
//   {"pointer": {"world": [x, y, z]}}  the pointer at the screen point of a world point
//   {"pointer": {"px": [x, y]}}        pixels from the top-left
//   {"touch": {"id": 0, "phase": "began" | "moved" | "stationary" | "ended" | "canceled",
//              "px": [x, y]}}          a finger, as a touch screen reports it
#include <map>

#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/input/SdlInput.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace pf::render {
namespace {

using nlohmann::json;

// True only for an array of exactly n finite numbers. The apply functions index and convert the
// elements without checks of their own, so they depend on this.
bool numbers(const json& v, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (auto& x : v)
        if (!finiteFloat(x)) return false;
    return true;
}

// Built on the first call, so it is ready whichever code asks first.
const std::map<std::string, TouchPhase>& phases() {
    static const std::map<std::string, TouchPhase> m{{"began", TouchPhase::Began},
                                                     {"moved", TouchPhase::Moved},
                                                     {"stationary", TouchPhase::Stationary},
                                                     {"ended", TouchPhase::Ended},
                                                     {"canceled", TouchPhase::Canceled}};
    return m;
}

Status checkPointer(const json& v) {
    // With one key in all and that key being "world" or "px", the two can't be given together and
    // no unknown key gets through.
    if (!v.is_object() || v.size() != 1 || !(v.contains("world") || v.contains("px")))
        return Error{"expected {\"world\": [x, y, z]} or {\"px\": [x, y]}"};
    if (v.contains("world") && !numbers(v["world"], 3)) return Error{"\"world\": expected [x, y, z]"};
    if (v.contains("px") && !numbers(v["px"], 2)) return Error{"\"px\": expected [x, y] (pixels from the top-left)"};
    return {};
}

// Relies on the shape checkPointer() accepts: without "px", the value must hold "world".
void applyPointer(const json& v) {
    if (v.contains("px")) {
        Input::get().setPointerPixels({v["px"][0].get<float>(), v["px"][1].get<float>()});
        return;
    }
    Camera* cam = Camera::main();
    if (!cam) {
        log::error("pointer {\"world\"}: the scene has no camera");
        return;
    }
    const glm::vec3 w{v["world"][0].get<float>(), v["world"][1].get<float>(), v["world"][2].get<float>()};
    const glm::vec3 s = cam->worldToScreenPoint(w);
    // The camera's screen y counts up from the bottom while pointer pixels count down from the
    // top, so y is flipped: at a height of 720, a screen y of 700 becomes 20.
    Input::get().setPointerPixels({s.x, static_cast<float>(Screen::height()) - s.y});
}

// Unlike the pointer, all three keys are required, and each value's type is tested before it is
// converted.
Status checkTouch(const json& v) {
    if (!v.is_object()) return Error{"expected {\"id\": 0, \"phase\": \"began\", \"px\": [x, y]}"};
    if (!v.contains("id") || !integerIn(v["id"], 0, 9))
        return Error{"\"id\": expected a finger number from 0 to 9"};
    if (!v.contains("phase") || !v["phase"].is_string() || !phases().count(v["phase"].get<std::string>()))
        return Error{"\"phase\": expected \"began\", \"moved\", \"stationary\", \"ended\" or \"canceled\""};
    if (!v.contains("px") || !numbers(v["px"], 2)) return Error{"\"px\": expected [x, y] (pixels from the top-left)"};
    // The required keys are known to be present by now, so this loop only catches extra ones.
    for (auto& [k, x] : v.items())
        if (k != "id" && k != "phase" && k != "px") return Error{"unknown key " + quote(k) + " (expected id, phase, px)"};
    return {};
}

// Expects a value that passed checkTouch(); at() throws on a phase name missing from the table.
void applyTouch(const json& v) {
    input::applyTouch(v["id"].get<int>(), phases().at(v["phase"].get<std::string>()),
                      {v["px"][0].get<float>(), v["px"][1].get<float>()});
}

// Runs during static initialisation, so both actions are registered without a call from elsewhere.
// Each pairs its check with the function that relies on it.
const bool kActions = [] {
    ScriptActions::get().add("pointer", {checkPointer, applyPointer});
    ScriptActions::get().add("touch", {checkTouch, applyTouch});
    return true;
}();

}  // namespace
}  // namespace pf::render
