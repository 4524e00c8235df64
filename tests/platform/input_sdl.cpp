// Device input: synthetic SDL events mapped to the virtual buttons, axis, pointer and touches,
// and the pointer/touch script actions.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// Passing SDL_TOUCH_MOUSEID as which marks the event as one SDL made up from a finger; 0 stands
// for a real mouse. The event is zeroed first, so fields not set here have a known value.
SDL_Event mouseButton(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
// Only the key code is filled in, so the mapping under test has to go by the symbol and not by the
// scancode.
SDL_Event keyEvent(bool down, SDL_Keycode k) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards,
// unlike the pixels of mouse events.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class SdlInputTest : public test::TestWorld {
protected:
    Input& in = Input::get();
    // Events go straight to the handler, bypassing SDL's queue, so no window or device is needed.
    // Their effect is read after the next step().
    void send(const SDL_Event& e) { input::handleSdlEvent(e); }
    void step() { frames(1); }
};

TEST_F(SdlInputTest, ButtonsAndAxisFromMouseAndKeys) {
    struct Case {
        const char* what;
        // Both events are built up front, so a case can send its release a frame after its press.
        SDL_Event press, release;
        const char* button;  // nullptr: the axis
        float axis;
    };
    const Case cases[] = {
        {"left mouse", mouseButton(true, SDL_BUTTON_LEFT, 10, 10), mouseButton(false, SDL_BUTTON_LEFT, 10, 10), "Fire1", 0},
        {"right mouse", mouseButton(true, SDL_BUTTON_RIGHT, 10, 10), mouseButton(false, SDL_BUTTON_RIGHT, 10, 10), "Fire2", 0},
        {"left ctrl", keyEvent(true, SDLK_LCTRL), keyEvent(false, SDLK_LCTRL), "Fire2", 0},
        {"escape", keyEvent(true, SDLK_ESCAPE), keyEvent(false, SDLK_ESCAPE), "Back", 0},
        {"up", keyEvent(true, SDLK_UP), keyEvent(false, SDLK_UP), nullptr, 1},
        {"w", keyEvent(true, SDLK_w), keyEvent(false, SDLK_w), nullptr, 1},
        {"down", keyEvent(true, SDLK_DOWN), keyEvent(false, SDLK_DOWN), nullptr, -1},
        {"s", keyEvent(true, SDLK_s), keyEvent(false, SDLK_s), nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        send(c.press);
        step();
        if (c.button) {
            // Down is the edge of this frame and getButton the held state; in the frame of the
            // press both are true.
            EXPECT_TRUE(in.getButtonDown(c.button));
            EXPECT_TRUE(in.getButton(c.button));
        } else {
            // The axis jumps straight to 1 or -1 in one frame, and back to 0 in the frame of the
            // release, with no easing in between.
            EXPECT_EQ(in.getAxis("Vertical"), c.axis);
        }
        send(c.release);
        step();
        if (c.button) {
            EXPECT_TRUE(in.getButtonUp(c.button));
            EXPECT_FALSE(in.getButton(c.button));
        } else {
            EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
        }
    }
    // Right mouse and Ctrl together: Fire2 stays held until both are up.
    send(mouseButton(true, SDL_BUTTON_RIGHT, 0, 0));
    send(keyEvent(true, SDLK_LCTRL));
    send(mouseButton(false, SDL_BUTTON_RIGHT, 0, 0));
    step();
    // Fire2 has two sources here and only one was let go. A single shared flag would have been
    // cleared by the mouse release while Ctrl is still down.
    EXPECT_TRUE(in.getButton("Fire2"));
    EXPECT_TRUE(in.backPressed() == false);
}

// A press and release that arrive inside one frame (a tap, a fast click) read as a press in
// that frame and a release in the next, for mouse buttons, keys and fingers.
TEST_F(SdlInputTest, PressAndReleaseInsideOneFrameAreSeenOneFrameApart) {
    struct Case {
        const char* what;
        SDL_Event press, release;
        const char* button;
    };
    const Case cases[] = {
        {"left mouse", mouseButton(true, SDL_BUTTON_LEFT, 10, 10), mouseButton(false, SDL_BUTTON_LEFT, 10, 10), "Fire1"},
        {"escape", keyEvent(true, SDLK_ESCAPE), keyEvent(false, SDLK_ESCAPE), "Back"},
        {"finger", finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), finger(SDL_FINGERUP, 5, 0.5f, 0.5f), "Fire1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A frame without events keeps the previous case's state from running into this one.
        step();
        send(c.press);
        send(c.release);
        // Down and up were both sent before this step, yet the frame must show only the press. If
        // the release took effect at once, code polling once a frame would miss the tap.
        step();
        EXPECT_TRUE(in.getButtonDown(c.button));
        const bool isFinger = c.press.type == SDL_FINGERDOWN;
        if (isFinger) {
            // The finger is already up, but it stays listed as Began for this frame, just as the
            // button does.
            ASSERT_EQ(in.touchCount(), 1);
            EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
        }
        step();
        EXPECT_TRUE(in.getButtonUp(c.button));
        if (isFinger) {
            // An ended touch remains in the list for one frame, so that its Ended phase can be
            // read, and is gone after the next step.
            ASSERT_EQ(in.touchCount(), 1);
            EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
        }
        step();
        EXPECT_FALSE(in.getButton(c.button));
        EXPECT_EQ(in.touchCount(), 0);
    }
}

TEST_F(SdlInputTest, PointerIsFromTheBottomLeft) {
    Screen::setSize(1280, 720);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 20;
    send(m);
    step();
    // SDL counts y from the top, so 20 becomes 720 - 20 = 700 from the bottom. pointerTopLeft
    // keeps the original 20.
    EXPECT_EQ(in.pointerPosition(), glm::vec2(100, 700));
    EXPECT_EQ(in.pointerTopLeft(), glm::vec2(100, 20));
}

TEST_F(SdlInputTest, FingersAreTouchesAndTheMouseCopiesAreIgnored) {
    // With this size a finger at (0.5, 0.2) lands at x = 0.5 * 1000 = 500 and, counted from the
    // bottom, y = (1 - 0.2) * 500 = 400.
    Screen::setSize(1000, 500);
    send(finger(SDL_FINGERDOWN, 77, 0.5f, 0.2f));
    // SDL also reports the finger as a mouse press; counting it would double the touch.
    send(mouseButton(true, SDL_BUTTON_LEFT, 500, 100, SDL_TOUCH_MOUSEID));
    step();
    ASSERT_EQ(in.touchCount(), 1);
    // Touches get small numbers of their own, starting from 0, instead of SDL's finger id 77.
    EXPECT_EQ(in.touches()[0].id, 0);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(in.touches()[0].position, glm::vec2(500, 400));
    EXPECT_TRUE(in.getButtonDown("Fire1")) << "the first touch is Fire1";
    EXPECT_EQ(in.pointerPosition(), glm::vec2(500, 400)) << "and the pointer";
    // Fire2 needs a second finger. The ignored mouse copy must not stand in for one.
    EXPECT_FALSE(in.getButton("Fire2"));

    // Moving from 0.5 to 0.51 of a 1000 px width is a delta of 10 px. It is compared with a
    // tolerance because the fractions are floats.
    send(finger(SDL_FINGERMOTION, 77, 0.51f, 0.2f));
    send(finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f));
    step();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_NEAR(in.touches()[0].deltaPosition.x, 10.0f, 1e-3f);
    EXPECT_EQ(in.touches()[1].id, 1);
    EXPECT_TRUE(in.getButton("Fire2")) << "a second finger held is Fire2";

    step();
    // No event arrived for the first finger since the last step, so its phase drops from Moved to
    // Stationary although it is still down.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    send(finger(SDL_FINGERUP, 78, 0.1f, 0.1f));
    step();
    // The lifted finger is still listed as Ended, but it no longer counts as held, so Fire2 is
    // released in this same frame while the first finger keeps Fire1.
    EXPECT_EQ(in.touches()[1].phase, TouchPhase::Ended);
    EXPECT_FALSE(in.getButton("Fire2"));
    EXPECT_TRUE(in.getButton("Fire1"));
    send(finger(SDL_FINGERUP, 77, 0.5f, 0.2f));
    step();
    EXPECT_TRUE(in.getButtonUp("Fire1"));
    // One more frame is needed before the list is empty, since the Ended touch is still reported
    // in the frame of its release.
    step();
    EXPECT_EQ(in.touchCount(), 0);
    // A finger that comes back gets the smallest free number again.
    send(finger(SDL_FINGERDOWN, 90, 0.3f, 0.3f));
    step();
    ASSERT_EQ(in.touchCount(), 1);
    // SDL's id 90 is new, but number 0 is free again once the earlier touches have left the list.
    EXPECT_EQ(in.touches()[0].id, 0);
}

TEST_F(SdlInputTest, ScriptPointerAndTouchActions) {
    Screen::setSize(1280, 720);
    // A pointer given as a world point is projected through the main camera, so the scene needs an
    // object tagged MainCamera.
    load(R"({"objects": [{"name": "cam", "tag": "MainCamera", "position": [0, 8, -6], "rotation": [50, 0, 0],
                          "camera": {"fov": 60}}]})");
    // The script has one JSON object per line. Both belong to frame 0, and their order matters
    // because each of them places the pointer.
    auto parsed = parseScript(R"({"frame":0,"pointer":{"world":[1,0,2]}}
{"frame":0,"touch":{"id":0,"phase":"began","px":[640,360]}})",
                              "in.jsonl");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The actions are applied by hand in script order, so the frame numbers play no part here.
    for (auto& a : parsed.value()) ScriptActions::get().find(a.kind)->apply(a.value);
    // The expected position comes from the camera's own projection instead of fixed numbers, so it
    // stays right if the camera setup changes.
    const glm::vec3 expected = Camera::main()->worldToScreenPoint({1, 0, 2});
    step();
    // The touch came last, so the pointer follows the finger; before it, the world point.
    EXPECT_EQ(in.pointerPosition(), glm::vec2(640, 360));
    ASSERT_EQ(in.touchCount(), 1);
    // The touch was never ended, yet the pointer action wins now because it is the newer of the
    // two.
    auto again = parseScript(R"({"frame":1,"pointer":{"world":[1,0,2]}})", "in.jsonl");
    ScriptActions::get().find("pointer")->apply(again.value()[0].value);
    step();
    EXPECT_NEAR(in.pointerPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(in.pointerPosition().y, expected.y, 1e-3f);

    struct Bad {
        const char* line;
        // A part of the expected message; it names the key at fault and what was expected there.
        const char* says;
    };
    // The cases are a world point with two numbers instead of three, a pointer given both ways at
    // once, an unknown phase and a negative finger number.
    const Bad bad[] = {
        {R"({"frame":0,"pointer":{"world":[1,2]}})", "line 1: \"pointer\": \"world\": expected [x, y, z]"},
        {R"({"frame":0,"pointer":{"px":[1,2],"world":[1,2,3]}})", "expected {\"world\": [x, y, z]} or {\"px\": [x, y]}"},
        {R"({"frame":0,"touch":{"id":0,"phase":"lifted","px":[1,2]}})", "\"phase\": expected \"began\""},
        {R"({"frame":0,"touch":{"id":-1,"phase":"began","px":[1,2]}})", "\"id\": expected a finger number"},
    };
    for (const Bad& b : bad) {
        auto r = parseScript(b.line, "bad.jsonl");
        // Bad values are refused while parsing, so a faulty script fails before any of its actions
        // run.
        ASSERT_FALSE(r.ok()) << b.line;
        // The message has to name the script file as well as the fault, so that the line can be
        // found.
        EXPECT_NE(r.error().find("bad.jsonl"), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(b.says), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace pf
