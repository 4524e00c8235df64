/*
 * Translates SDL events into the buttons, axis, pointer and touches of Input. The held state of
 * mouse, keys and fingers lives in D; handleSdlEvent() updates it and then publishes whole button
 * and axis values worked out from it. Fingers take a longer way: an SDL finger gets a small id and
 * goes through applyTouch(), which scripted touches share.
 */
#include "platform/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/display/Display.h"
#include "platform/input/Script.h"
#include "platform/time/Time.h"

namespace pf::input {
namespace {

struct Devices {
    bool leftMouse = false, rightMouse = false, leftCtrl = false;
    bool up = false, down = false;
    bool escape = false;
    // Holds whatever applyTouch() was given, scripted touches included, while sdlFinger knows
    // SDL's fingers alone.
    std::vector<int> fingers;  // touch ids held, in the order they went down
    std::map<SDL_FingerID, int> sdlFinger;  // SDL finger → our small touch id
} D;

// Each button is worked out from all its sources, so lifting a finger does not release "Fire1"
// while the left mouse button is still down.
void publish() {
    Input& in = Input::get();
    in.setButton("Fire1", D.leftMouse || !D.fingers.empty());
    in.setButton("Fire2", D.rightMouse || D.leftCtrl || D.fingers.size() >= 2);
}

void publishKeys() {
    Input& in = Input::get();
    in.setButton("Back", D.escape);
    // Up and down together cancel to 0.
    in.setAxis("Vertical", (D.up ? 1.0f : 0.0f) - (D.down ? 1.0f : 0.0f));
}

// With ids 0 and 2 in use this gives 1, so ids stay small and are reused after a lift.
int smallestFreeId() {
    int id = 0;
    while (std::any_of(D.sdlFinger.begin(), D.sdlFinger.end(), [&](const auto& p) { return p.second == id; })) ++id;
    return id;
}

bool key(SDL_Keycode k, bool down) {
    switch (k) {
        case SDLK_UP:
        case SDLK_w: D.up = down; break;
        case SDLK_DOWN:
        case SDLK_s: D.down = down; break;
        case SDLK_LCTRL: D.leftCtrl = down; break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: D.escape = down; break;
        default: return false;
    }
    return true;
}

}  // namespace

void applyTouch(int id, TouchPhase phase, glm::vec2 px) {
    Input& in = Input::get();
    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    auto it = std::find(D.fingers.begin(), D.fingers.end(), id);
    if (!ending && it == D.fingers.end()) D.fingers.push_back(id);
    // Runs before the erase below, so the first finger still moves the pointer to the place where
    // it lifts. With fingers 0 and 1 held, lifting 0 makes 1 the front: "Fire1" stays, "Fire2"
    // goes.
    if (!D.fingers.empty() && D.fingers.front() == id) in.setPointerPixels(px);
    if (ending && it != D.fingers.end()) D.fingers.erase(it);
    in.setTouch(id, phase, px);
    publish();
}

bool handleSdlEvent(const SDL_Event& e) {
    Input& in = Input::get();
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // a finger, already counted
            in.setPointerPixels({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // The pointer moves before the button is published, so a press is seen at its own
            // position.
            in.setPointerPixels({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            if (e.button.button == SDL_BUTTON_LEFT) D.leftMouse = down;
            else if (e.button.button == SDL_BUTTON_RIGHT) D.rightMouse = down;
            else return false;
            publish();
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat changes nothing that is held, so it is consumed early; F8 would
            // otherwise keep turning.
            if (e.key.repeat) return true;
            if (e.key.keysym.sym == SDLK_F8) {
                // The simulated device of desktop runs: one quarter turn per key press.
                if (e.type == SDL_KEYDOWN) {
                    Device::turn();
                    Recorder::get().record(time().frame, "device", deviceOrientationName(Device::orientation()));
                }
                return true;
            }
            if (!key(e.key.keysym.sym, e.type == SDL_KEYDOWN)) return false;
            publish();
            publishKeys();
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: 0.5 on a width of 800 is
            // pixel 400.
            const glm::vec2 px{e.tfinger.x * static_cast<float>(Screen::width()),
                               e.tfinger.y * static_cast<float>(Screen::height())};
            auto f = D.sdlFinger.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (f == D.sdlFinger.end()) f = D.sdlFinger.emplace(e.tfinger.fingerId, smallestFreeId()).first;
                applyTouch(f->second, TouchPhase::Began, px);
            } else if (f != D.sdlFinger.end()) {
                // The id is copied because the erase below invalidates f. Fingers without an
                // entry, such as those held across a reset, are ignored until they go down again.
                const int id = f->second;
                if (e.type == SDL_FINGERUP) D.sdlFinger.erase(f);
                applyTouch(id, e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, px);
            }
            return true;
        }
        default: return false;
    }
}

void resetDevices() {
    // Calls setTouch() directly, since applyTouch() would drag the pointer to (0, 0).
    for (auto& [sdl, id] : D.sdlFinger) Input::get().setTouch(id, TouchPhase::Canceled, {0, 0});
    D = Devices{};
    publish();
    publishKeys();
}

namespace {
class SdlInputReset : public System {
public:
    const char* name() const override { return "input devices"; }
    void reset() override { D = Devices{}; }
};
PF_SYSTEM(SdlInputReset, 9);
}  // namespace

}  // namespace pf::input
