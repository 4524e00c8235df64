// An image drawn on the screen over the 3D frame at its object's position read as a viewport
// point, offset and sized by pixelInset (x, y, width, height in pixels, y up, relative to that
// point). Shown while enabled and its object is active. Scene key "screenImage":
//   {"texture": "@white", "color": [r,g,b,a], "pixelInset": [-32, -32, 64, 64]}
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/render/Texture.h"

namespace pf {

class ScreenImage : public Component {
public:
    Asset<Texture> texture;  // none = plain colour
    Color color{1.0f};
    glm::vec4 pixelInset{-32.0f, -32.0f, 64.0f, 64.0f};

    // x, y, width, height in pixels from the bottom-left of the screen.
    glm::vec4 screenRect() const;

    static void reflect(TypeBuilder<ScreenImage>& t);
};

}  // namespace pf
