/*
 * Keeps two stages of input: the setters collect what devices and scripts report, and sample()
 * turns it into the state that the game's queries read for one frame. Buttons and touches pass
 * through queues, the pointer through a raw copy, while an axis is stored directly. Changes are
 * also passed to the Recorder, in the top-left pixels the setters receive. The screen height must
 * be set before positions arrive, since it is used to flip y; InputSystem does this at init and
 * ties sampling and resetting to the engine.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/input/Script.h"

namespace pf {

Input& Input::get() {
    static Input in;
    return in;
}

bool Input::getButton(const std::string& name) const {
    auto it = held_.find(name);
    return it != held_.end() && it->second;
}

// Compares the last two samples, so the answer stays the same until the next sample(), however
// often it is asked.
bool Input::getButtonDown(const std::string& name) const {
    auto p = prev_.find(name);
    return getButton(name) && !(p != prev_.end() && p->second);
}

bool Input::getButtonUp(const std::string& name) const {
    auto p = prev_.find(name);
    return !getButton(name) && p != prev_.end() && p->second;
}

float Input::getAxis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

glm::vec2 Input::pointerTopLeft() const { return {pointer_.x, static_cast<float>(screenHeight_) - pointer_.y}; }

// raw_ holds the last reported state, so a repeated "held" report queues nothing. Press, release,
// press within one frame queues true, false, true, which takes three frames to play out.
void Input::setButton(const std::string& name, bool held) {
    auto it = raw_.find(name);
    const bool was = it != raw_.end() && it->second;
    raw_[name] = held;
    if (was != held) {
        queued_[name].push_back(held);
        Recorder::get().recordInput(held ? "down" : "up", name);
    }
}
void Input::setAxis(const std::string& name, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    auto it = axes_.find(name);
    if (it != axes_.end() && it->second == value) return;
    axes_[name] = value;
    Recorder::get().recordInput("axis", nlohmann::json{{name, value}});
}
void Input::setPointerPixels(const glm::vec2& topLeft) {
    // At a height of 720, y = 100 from the top becomes 620 from the bottom.
    const glm::vec2 p{topLeft.x, static_cast<float>(screenHeight_) - topLeft.y};
    // A finger moves the pointer through here too, and then says so in setTouch.
    pointerFromTouchRaw_ = false;
    if (p == pointerRaw_) return;
    pointerRaw_ = p;
    Recorder::get().recordInput("pointer", nlohmann::json{{"px", {topLeft.x, topLeft.y}}});
}

void Input::setTouch(int id, TouchPhase phase, const glm::vec2& topLeftPixels) {
    rawTouches_.push_back({id, phase, {topLeftPixels.x, static_cast<float>(screenHeight_) - topLeftPixels.y}});
    pointerFromTouchRaw_ = true;
    static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "canceled"};
    Recorder::get().recordInput("touch", nlohmann::json{{"id", id},
                                                        {"phase", kPhases[static_cast<int>(phase)]},
                                                        {"px", {topLeftPixels.x, topLeftPixels.y}}});
}

void Input::sample() {
    // Must come before the queues are applied: the down and up edges are the difference between
    // prev_ and held_.
    prev_ = held_;
    // One change per button and frame; the rest wait for the next frames.
    for (auto& [name, states] : queued_) {
        if (states.empty()) continue;
        held_[name] = states.front();
        states.erase(states.begin());
    }
    pointer_ = pointerRaw_;
    pointerFromTouch_ = pointerFromTouchRaw_;
    // Touches that ended last frame are gone; the rest stand still unless an event moved them.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0.0f, 0.0f};
    }
    // A touch that begins and ends within one frame ends in the next one: its events from the
    // end on are held back, in order.
    std::vector<RawTouch> later;
    // begun lists touches started in this call, held those whose remaining events wait. Began,
    // moved by 10 and ended in one frame gives Began with a delta of 10 now, then Ended with a
    // delta of 0 in the next.
    std::vector<int> begun, held;
    auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (const auto& r : rawTouches_) {
        const bool ending = r.phase == TouchPhase::Ended || r.phase == TouchPhase::Canceled;
        if (has(held, r.id) || (ending && has(begun, r.id))) {
            if (!has(held, r.id)) held.push_back(r.id);
            later.push_back(r);
            continue;
        }
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == r.id; });
        if (it == touches_.end()) {
            // An end for an unknown touch is dropped; any other event for one starts it as Began.
            if (ending) continue;
            touches_.push_back({r.id, TouchPhase::Began, r.pos, {0.0f, 0.0f}});
            begun.push_back(r.id);
            continue;
        }
        // Several moves in one frame add up: 5 and then 3 pixels give a delta of 8.
        it->deltaPosition += r.pos - it->position;
        it->position = r.pos;
        // Began outlasts moves in the same frame, so the game still sees the touch start.
        if (it->phase != TouchPhase::Began) it->phase = r.phase == TouchPhase::Began ? TouchPhase::Moved : r.phase;
        if (r.phase == TouchPhase::Ended || r.phase == TouchPhase::Canceled) it->phase = r.phase;
    }
    rawTouches_ = std::move(later);
}

void Input::reset() {
    raw_.clear();
    queued_.clear();
    held_.clear();
    prev_.clear();
    axes_.clear();
    pointerRaw_ = pointer_ = {0.0f, 0.0f};
    // With the pointer counted as a finger's, nothing is hovered until a mouse reports a position.
    // The screen height is kept.
    pointerFromTouchRaw_ = pointerFromTouch_ = true;
    rawTouches_.clear();
    touches_.clear();
}

}  // namespace pf

#include "platform/core/Engine.h"

namespace pf {
namespace {
class InputSystem : public System {
public:
    const char* name() const override { return "input"; }
    void init(const EngineConfig& cfg) override { Input::get().setScreenHeight(cfg.height); }
    void sampleInput() override { Input::get().sample(); }
    void reset() override { Input::get().reset(); }
};
PF_SYSTEM(InputSystem, 10);
}  // namespace
}  // namespace pf
