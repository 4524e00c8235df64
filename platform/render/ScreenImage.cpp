/*
 * Registers the image component under its scene key and combines its object's viewport position
 * with the pixel inset to give a rectangle in pixels.
 */
#include "platform/render/ScreenImage.h"

#include "platform/core/Object.h"
#include "platform/render/Screen.h"

namespace pf {

PF_REGISTER(ScreenImage);

namespace {
const bool kScreenImageKey = (Registry::get().addObjectKey("screenImage", "ScreenImage"), true);
}

void ScreenImage::reflect(TypeBuilder<ScreenImage>& t) {
    t.field("texture", &ScreenImage::texture).field("color", &ScreenImage::color).field("pixelInset", &ScreenImage::pixelInset);
}

glm::vec4 ScreenImage::screenRect() const {
    const glm::vec3 p = object().transform().position();
    // On an 800 pixel wide screen, x 0.5 with inset x -32 puts the left edge at 368.
    return {p.x * static_cast<float>(Screen::width()) + pixelInset.x,
            p.y * static_cast<float>(Screen::height()) + pixelInset.y, pixelInset.z, pixelInset.w};
}

}  // namespace pf
