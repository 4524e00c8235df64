/*
 * Tracks the window size, how the device is held and which orientation is shown, and turns the
 * window when these call for it. A device change or a request for AutoRotation goes through
 * followDevice(), which obeys the autorotate flags; a fixed orientation goes straight to
 * showOrientation(). A user resize can change the shape in between, so the stored orientation is
 * matched to the shape before it is reported or compared. The state is shared by the whole
 * process; reset() restores it but keeps the size and the resize handler.
 */
#include "platform/display/Display.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf {

namespace {

// Written only by Screen::setSize(), which keeps both at 1 or more.
int gWidth = 1280;
int gHeight = 720;

// requested is what was asked for, current what is shown, device how it is held. They can differ:
// with Portrait requested, a device turned to landscape leaves current at Portrait.
struct DisplayState {
    ScreenOrientation requested = ScreenOrientation::AutoRotation;
    ScreenOrientation current = ScreenOrientation::LandscapeLeft;
    DeviceOrientation device = DeviceOrientation::LandscapeLeft;
    std::function<void(int, int)> resize;
};

DisplayState& state() {
    static DisplayState s;
    return s;
}

bool isPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

// A square window counts as landscape.
bool portraitShape() { return Screen::height() > Screen::width(); }

// The screen's orientation follows the window's shape when someone else changed it (a user
// resize): a portrait-shaped window shows portrait, a landscape one landscape-left.
void syncWithShape() {
    auto& s = state();
    if (isPortrait(s.current) != portraitShape())
        s.current = portraitShape() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

// AutoRotation is a mode, not something that can be shown, so it falls to the default.
bool allowed(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return Screen::autorotateToPortrait;
        case ScreenOrientation::PortraitUpsideDown: return Screen::autorotateToPortraitUpsideDown;
        case ScreenOrientation::LandscapeLeft: return Screen::autorotateToLandscapeLeft;
        case ScreenOrientation::LandscapeRight: return Screen::autorotateToLandscapeRight;
        default: return false;
    }
}

// Shows o, turning the window when its shape is the other one.
void showOrientation(ScreenOrientation o) {
    // Makes the comparison below use the real shape. If a user made the window 720 by 1280 while
    // current still said landscape, a request for Portrait would otherwise turn it back to 1280 by
    // 720.
    syncWithShape();
    auto& s = state();
    if (isPortrait(o) != isPortrait(s.current)) {
        // From 1280 by 720, Portrait gives 720 by 1280. The handler runs before setSize(), so
        // Screen still reports the old size to it; without a handler only the recorded size
        // changes.
        const int w = Screen::height(), h = Screen::width();
        if (s.resize) s.resize(w, h);
        Screen::setSize(w, h);
    }
    // A change between the two landscapes, or the two portraits, gets here with the size
    // untouched.
    s.current = o;
}

void followDevice() {
    auto& s = state();
    if (s.requested != ScreenOrientation::AutoRotation) return;
    ScreenOrientation o;
    switch (s.device) {
        case DeviceOrientation::Portrait: o = ScreenOrientation::Portrait; break;
        case DeviceOrientation::PortraitUpsideDown: o = ScreenOrientation::PortraitUpsideDown; break;
        case DeviceOrientation::LandscapeLeft: o = ScreenOrientation::LandscapeLeft; break;
        case DeviceOrientation::LandscapeRight: o = ScreenOrientation::LandscapeRight; break;
        default: return;  // face up, face down, unknown: the screen keeps its orientation
    }
    if (allowed(o)) showOrientation(o);
}

// Derives orientation and device from the current size, which is why init() sets the size first.
void resetState() {
    Screen::autorotateToPortrait = true;
    Screen::autorotateToPortraitUpsideDown = true;
    Screen::autorotateToLandscapeLeft = true;
    Screen::autorotateToLandscapeRight = true;
    auto& s = state();
    s.requested = ScreenOrientation::AutoRotation;
    s.current = portraitShape() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
    s.device = portraitShape() ? DeviceOrientation::Portrait : DeviceOrientation::LandscapeLeft;
}

const std::pair<const char*, DeviceOrientation> kDeviceNames[] = {
    {"portrait", DeviceOrientation::Portrait},
    {"portrait-down", DeviceOrientation::PortraitUpsideDown},
    {"landscape-left", DeviceOrientation::LandscapeLeft},
    {"landscape-right", DeviceOrientation::LandscapeRight},
    {"face-up", DeviceOrientation::FaceUp},
    {"face-down", DeviceOrientation::FaceDown},
    {"unknown", DeviceOrientation::Unknown},
};

class DisplaySystem : public System {
public:
    DisplaySystem() {
        ScriptActions::get().add(
            "device",
            {[](const nlohmann::json& v) -> Status {
                 DeviceOrientation o;
                 // The temporary string lives to the end of the full expression, so its c_str()
                 // stays valid during the parse.
                 if (!v.is_string() || !parseDeviceOrientation(v.get<std::string>().c_str(), o))
                     return Error{"expected \"portrait\", \"portrait-down\", \"landscape-left\" or \"landscape-right\""};
                 return {};
             },
             [](const nlohmann::json& v) {
                 DeviceOrientation o;
                 if (parseDeviceOrientation(v.get<std::string>().c_str(), o)) Device::setOrientation(o);
             }});
    }
    const char* name() const override { return "display"; }
    void init(const EngineConfig& config) override {
        Screen::setSize(config.width, config.height);
        resetState();
    }
    void reset() override { resetState(); }
    void dump(nlohmann::json& out) override {
        // Keeps the dumped orientation in step with the dumped width and height after a user
        // resize.
        syncWithShape();
        auto& s = state();
        out["display"] = {
            {"width", Screen::width()},
            {"height", Screen::height()},
            {"orientation", static_cast<int>(s.current)},
            {"requested", static_cast<int>(s.requested)},
            {"device", deviceOrientationName(s.device)},
            {"autorotate",
             {{"portrait", Screen::autorotateToPortrait},
              {"portraitUpsideDown", Screen::autorotateToPortraitUpsideDown},
              {"landscapeLeft", Screen::autorotateToLandscapeLeft},
              {"landscapeRight", Screen::autorotateToLandscapeRight}}},
        };
    }

private:
};

PF_SYSTEM(DisplaySystem, 5);

}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }

// Input is given the clamped height, so a height of 0 reaches it as 1.
void Screen::setSize(int width, int height) {
    gWidth = std::max(1, width);
    gHeight = std::max(1, height);
    Input::get().setScreenHeight(gHeight);
}

ScreenOrientation Screen::orientation() {
    syncWithShape();
    return state().current;
}

ScreenOrientation Screen::requestedOrientation() { return state().requested; }

void Screen::setOrientation(ScreenOrientation o) {
    auto& s = state();
    const int n = static_cast<int>(o);
    // The enum may hold a number cast from elsewhere: 0 or 6 is logged and the former request
    // stands.
    if (n < 1 || n > 5) {
        log::error("Screen::setOrientation: " + std::to_string(n) + " is not an orientation (1 to 5)");
        return;
    }
    s.requested = o;
    if (o == ScreenOrientation::AutoRotation) {
        followDevice();
    } else {
        // A fixed orientation is shown even when its autorotate flag is off.
        showOrientation(o);
    }
}

void Screen::setResizeHandler(std::function<void(int, int)> handler) { state().resize = std::move(handler); }

DeviceOrientation Device::orientation() { return state().device; }

void Device::setOrientation(DeviceOrientation o) {
    // Stored even while a fixed orientation is requested, so that a later switch to AutoRotation
    // picks it up.
    state().device = o;
    followDevice();
}

// Steps from portrait to landscape-left, portrait-down, landscape-right and back, so four calls
// return to the start. Face up, face down and unknown go to portrait.
void Device::turn() {
    DeviceOrientation next;
    switch (state().device) {
        case DeviceOrientation::Portrait: next = DeviceOrientation::LandscapeLeft; break;
        case DeviceOrientation::LandscapeLeft: next = DeviceOrientation::PortraitUpsideDown; break;
        case DeviceOrientation::PortraitUpsideDown: next = DeviceOrientation::LandscapeRight; break;
        default: next = DeviceOrientation::Portrait; break;
    }
    setOrientation(next);
}

const char* deviceOrientationName(DeviceOrientation o) {
    for (auto& [n, v] : kDeviceNames)
        if (v == o) return n;
    return "unknown";
}

// Needs a non-null name that matches exactly, case included. "face-up", "face-down" and "unknown"
// are in the table for output only and give false here. out is written only on success.
bool parseDeviceOrientation(const char* name, DeviceOrientation& out) {
    for (auto& [n, v] : kDeviceNames) {
        if (std::strcmp(n, name) == 0 && v != DeviceOrientation::Unknown && v != DeviceOrientation::FaceUp &&
            v != DeviceOrientation::FaceDown) {
            out = v;
            return true;
        }
    }
    return false;
}

}  // namespace pf
