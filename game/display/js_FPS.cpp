#include "game/display/js_FPS.h"

#include <cmath>
#include <string>

#include "platform/core/Object.h"
#include "platform/render/ScreenText.h"
#include "platform/time/Time.h"

PF_REGISTER(js_FPS);

void js_FPS::reflect(pf::TypeBuilder<js_FPS>& t) {
    t.field("updateInterval", &js_FPS::updateInterval)
        .field("accum", &js_FPS::accum)
        .field("frames", &js_FPS::frames)
        .field("timeleft", &js_FPS::timeleft);
}

void js_FPS::onStart() {
    if (!object().get<pf::ScreenText>()) {
        setEnabled(false);
        return;
    }
    timeleft = updateInterval;
    object().transform().setPosition({0.96f, 0.96f, 1.0f});
}

void js_FPS::onUpdate() {
    const pf::Time& clock = pf::time();
    timeleft -= clock.delta;
    // delta is the real frame time times the scale, so this is the real rate of this frame. A
    // frame of no time (a scripted zero dt) has no rate and is left out of the mean.
    if (clock.delta > 0.0f) {
        accum += clock.timeScale / clock.delta;
        ++frames;
    }
    if (timeleft <= 0.0f) {
        if (frames > 0)
            if (auto* text = object().get<pf::ScreenText>())
                text->text = std::to_string(std::llround(accum / static_cast<float>(frames)));
        accum = 0.0f;
        frames = 0;
        timeleft = updateInterval;
    }
}
