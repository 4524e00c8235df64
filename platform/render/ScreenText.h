// A text label drawn on the screen over the 3D frame, placed at its object's position read as a
// viewport point (x, y from 0 to 1 from the bottom-left; z is only a drawing depth: larger z is
// drawn first). Shown while enabled and its object is active. Scene key "screenText":
//   {"text": "...", "font": "fonts/DejaVuSans.ttf", "fontSize": 24, "color": [r,g,b,a],
//    "anchor": "middle-center", "alignment": "center", "pixelOffset": [x, y]}
// The translation pass finds every one with world().findAll<ScreenText>(true).
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"

namespace pf {

class ScreenText : public Component {
public:
    std::string text;
    Asset<Font> font;
    float fontSize = 24.0f;  // pixels per line
    Color color{1.0f};
    std::string anchor = "middle-center";
    std::string alignment = "center";
    glm::vec2 pixelOffset{0.0f};  // pixels, y up

    // The label's anchor point in pixels from the bottom-left of the screen.
    glm::vec2 screenPosition() const;

    // The label laid out in f, kept while text, font and size stay the same.
    const TextLayout& layout(const Font& f, TextAnchor a, TextAlignment al) { return layout_.get(f, text, fontSize, a, al); }

    static void reflect(TypeBuilder<ScreenText>& t);

private:
    TextLayoutCache layout_;
};

}  // namespace pf
