/*
 * Registers the label component under its scene key and converts its object's viewport position
 * into the pixel point the text is placed around.
 */
#include "platform/render/ScreenText.h"

#include "platform/core/Object.h"
#include "platform/render/Screen.h"

namespace pf {

PF_REGISTER(ScreenText);

namespace {
const bool kScreenTextKey = (Registry::get().addObjectKey("screenText", "ScreenText"), true);
}

void ScreenText::reflect(TypeBuilder<ScreenText>& t) {
    t.field("text", &ScreenText::text)
        .field("font", &ScreenText::font)
        .field("fontSize", &ScreenText::fontSize)
        .field("color", &ScreenText::color)
        .field("anchor", &ScreenText::anchor)
        .field("alignment", &ScreenText::alignment)
        .field("pixelOffset", &ScreenText::pixelOffset);
}

glm::vec2 ScreenText::screenPosition() const {
    const glm::vec3 p = object().transform().position();
    // On a screen 600 pixels high, y 0.25 with an offset of 10 gives 160; the size of the text
    // plays no part.
    return {p.x * static_cast<float>(Screen::width()) + pixelOffset.x,
            p.y * static_cast<float>(Screen::height()) + pixelOffset.y};
}

}  // namespace pf
