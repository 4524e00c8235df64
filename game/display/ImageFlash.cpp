/*
 * Adds up frame time and flips the image once the limit for its current state is passed.
 */
#include "game/display/ImageFlash.h"

#include "platform/core/Object.h"
#include "platform/render/ScreenImage.h"
#include "platform/time/Time.h"

PF_REGISTER(ImageFlash);

void ImageFlash::reflect(pf::TypeBuilder<ImageFlash>& t) {
    t.field("Delay", &ImageFlash::Delay).field("timer", &ImageFlash::timer);
}

void ImageFlash::onUpdate() {
    timer += pf::time().delta;
    auto* image = object().get<pf::ScreenImage>();
    if (!image) return;
    // With Delay 1, a shown image hides once timer exceeds 1 s and a hidden one returns past 0.5
    // s.
    const bool shown = image->enabled();
    // Strict limits, and the overshoot is dropped: each period starts afresh at 0.
    if ((shown && timer > Delay) || (!shown && timer > Delay * 0.5f)) {
        timer = 0.0f;
        image->setEnabled(!shown);
    }
}
