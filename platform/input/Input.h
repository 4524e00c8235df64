// Virtual buttons, axes, pointer, touches and the back key as the game reads them. Device back
// ends (SDL) and input scripts write into this state; the frame loop samples it once a frame.
#pragma once
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

namespace pf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};       // pixels from the bottom-left, as pointer positions are
    glm::vec2 deltaPosition{0.0f};  // movement since the last frame
};

class Input {
public:
    static Input& get();

    // Read by the game.
    bool getButton(const std::string& name) const;      // held this frame
    bool getButtonDown(const std::string& name) const;  // went down this frame
    bool getButtonUp(const std::string& name) const;    // went up this frame
    float getAxis(const std::string& name) const;
    // Pointer position in pixels from the bottom-left of the screen (the mouse, or the first touch).
    glm::vec2 pointerPosition() const { return pointer_; }
    // Pointer in pixels from the top-left (GUI coordinates).
    glm::vec2 pointerTopLeft() const;
    // The pointer was last placed by a finger (or nothing has placed it yet): there is no mouse
    // resting on anything, so nothing is hovered.
    bool pointerFromTouch() const { return pointerFromTouch_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    bool backPressed() const { return getButtonDown("Back"); }

    // Written by devices and scripts; takes effect at the next sample().
    void setButton(const std::string& name, bool held);
    void setAxis(const std::string& name, float value);
    // Pixels from the top-left, as windows and scripts give them.
    void setPointerPixels(const glm::vec2& topLeft);
    void setTouch(int id, TouchPhase phase, const glm::vec2& topLeftPixels);
    void setScreenHeight(int h) { screenHeight_ = h; }
    int screenHeight() const { return screenHeight_; }

    // Once a frame: raw state becomes this frame's state; down/up edges are computed. Changes
    // are queued: a press and release that arrive within one frame read as a press in this
    // frame and a release in the next, so a quick tap is never lost (buttons and touches).
    void sample();
    void reset();

private:
    std::map<std::string, bool> raw_, held_, prev_;
    std::map<std::string, std::vector<bool>> queued_;  // states not yet sampled, oldest first
    std::map<std::string, float> axes_;
    glm::vec2 pointerRaw_{0.0f}, pointer_{0.0f};
    bool pointerFromTouchRaw_ = true, pointerFromTouch_ = true;
    struct RawTouch {
        int id;
        TouchPhase phase;
        glm::vec2 pos;
    };
    std::vector<RawTouch> rawTouches_;
    std::vector<Touch> touches_;
    std::map<int, glm::vec2> lastTouchPos_;
    int screenHeight_ = 720;
};

}  // namespace pf
