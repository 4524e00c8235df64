// 3D text: glyph quads drawn with its object's MeshRenderer material (tinted by that material's
// colour), or with a text material of its own in `color` when the object has no renderer. Scene key "text":
//   {"text": "B B B", "font": "fonts/bombfont.json", "size": 0.5, "anchor": "middle-center",
//    "alignment": "center", "color": [r,g,b,a], "lineSpacing": 1, "backing": 0}
// "backing" above 0 draws a plate of that opacity in the camera's background colour behind the
// text block, so a text that may stand over the board reads as well as over the background.
// The text faces -z (readable by a camera looking along +z); "\n" breaks lines.
#pragma once
#include <string>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/TextLayout.h"

namespace pf {

class MeshRenderer;

class TextMesh : public Component {
public:
    std::string text;
    Asset<Font> font;
    float characterSize = 1.0f;  // scene field "size": line height in world units
    std::string anchor = "middle-center";
    std::string alignment = "center";
    float lineSpacing = 1.0f;
    // Colour of a renderer that TextMesh adds itself (scene field "color").
    Color color{1.0f};
    float backing = 0.0f;  // opacity of the plate behind the block (0: none)
    // Margin of the plate around the block, in line heights.
    static constexpr float kBackingMargin = 0.15f;

    const std::string& getText() const { return text; }
    void setText(const std::string& t) { text = t; }
    void setFont(const Asset<Font>& f) { font = f; }
    Font* currentFont() const;

    // Rebuilds the glyph mesh when text, font or layout changed (the renderer calls it each draw).
    void refresh();
    std::shared_ptr<const Mesh> glyphMesh();
    // Drawing material when the object has no MeshRenderer.
    Material* ownMaterial();
    // The plate's material in `background` at the backing's opacity.
    Material* backingMaterial(const Color& background);
    // The layout of the current text (built on demand).
    const TextLayout& layout();

    void onActivation(bool active) override;
    static void reflect(TypeBuilder<TextMesh>& t);

private:
    // The layout of the current inputs, from the cache (nullptr without a font).
    const TextLayout* currentLayout();
    TextLayoutCache layout_;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    std::shared_ptr<Material> backing_;
};

}  // namespace pf

namespace pf {

class Camera;

// Where a text block lands on the screen when its object is placed by `world`: the box around the
// projected corners of the layout, as (x, y, width, height) in pixels from the top-left of a
// screen of `screen` pixels, and the projected anchor point. False when the text is empty or a
// corner lies behind the camera.
bool textScreenBox(TextMesh& text, const Camera& camera, const glm::mat4& world, glm::vec2 screen, glm::vec4& box,
                   glm::vec2& anchor);

}  // namespace pf
