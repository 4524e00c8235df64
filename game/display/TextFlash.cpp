#include "game/display/TextFlash.h"

#include "platform/core/Object.h"
#include "platform/render/ScreenText.h"
#include "platform/time/Time.h"

PF_REGISTER(TextFlash);

void TextFlash::reflect(pf::TypeBuilder<TextFlash>& t) {
    t.field("Delay", &TextFlash::Delay).field("timer", &TextFlash::timer);
}

void TextFlash::onUpdate() {
    timer += pf::time().delta;
    // Strict limit, and the overshoot is dropped: each period starts afresh at 0.
    if (timer > Delay) {
        timer = 0.0f;
        if (auto* text = object().get<pf::ScreenText>()) text->setEnabled(!text->enabled());
    }
}
