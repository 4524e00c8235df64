/*
 * Builds a mesh from laid-out text, supplies the materials for the text and its backing, and
 * projects the text's box onto the screen. Work is done on demand: layout and glyphMesh call
 * refresh, which gets the layout through the cache and rebuilds the mesh only when that layout was
 * made anew. The cache's relaidOut flag describes its latest call alone, so a currentLayout call
 * made ahead of refresh would hide a change from it.
 */
#include "platform/render/TextMesh.h"

#include "platform/core/Object.h"
#include "platform/render/Camera.h"

#include <algorithm>

namespace pf {

PF_REGISTER(TextMesh);

namespace {
const bool kTextKey = (Registry::get().addObjectKey("text", "TextMesh"), true);
}

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
    t.field("text", &TextMesh::text)
        .field("font", &TextMesh::font)
        .field("size", &TextMesh::characterSize)
        .field("anchor", &TextMesh::anchor)
        .field("alignment", &TextMesh::alignment)
        .field("lineSpacing", &TextMesh::lineSpacing)
        .field("color", &TextMesh::color)
        .field("backing", &TextMesh::backing);
}

Font* TextMesh::currentFont() const {
    if (font) return font.get();
    static std::shared_ptr<Font> fallback;
    // The fallback is shared by all text meshes. While defaultFont returns null, each call tries
    // again.
    if (!fallback) fallback = render::defaultFont();
    return fallback.get();
}

const TextLayout* TextMesh::currentLayout() {
    Font* f = currentFont();
    if (!f) return nullptr;
    TextAnchor a = TextAnchor::MiddleCenter;
    TextAlignment al = TextAlignment::Center;
    parseAnchor(anchor, a);  // unknown names keep the centre; the scene check reports them
    parseAlignment(alignment, al);
    return &layout_.get(*f, text, characterSize, a, al, lineSpacing);
}

void TextMesh::refresh() {
    const TextLayout* lay = currentLayout();
    // Without a font, an empty mesh is kept, but one that still has glyphs is replaced by an empty
    // one.
    if (mesh_ && (lay ? !layout_.relaidOut() : mesh_->indices.empty())) return;
    auto m = std::make_shared<Mesh>();
    m->name = "text";
    if (lay)
        for (const GlyphQuad& q : lay->quads) {
            const auto b = static_cast<std::uint32_t>(m->vertices.size());
            const glm::vec3 n{0, 0, -1};
            // Atlas v grows downwards while y grows upwards, so the bottom corners take uvMax.y.
            m->vertices.push_back({{q.min.x, q.min.y, 0}, n, {q.uvMin.x, q.uvMax.y}});
            m->vertices.push_back({{q.max.x, q.min.y, 0}, n, {q.uvMax.x, q.uvMax.y}});
            m->vertices.push_back({{q.max.x, q.max.y, 0}, n, {q.uvMax.x, q.uvMin.y}});
            m->vertices.push_back({{q.min.x, q.max.y, 0}, n, {q.uvMin.x, q.uvMin.y}});
            // Corners run bottom left, bottom right, top right, top left; the second glyph gets
            // triangles 4, 5, 6 and 4, 6, 7.
            m->indices.insert(m->indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
    m->computeBounds();
    // The mesh is replaced, not edited, so holders of a pointer from glyphMesh keep their old
    // geometry intact.
    mesh_ = m;
}

const TextLayout& TextMesh::layout() {
    static const TextLayout none;
    refresh();
    const TextLayout* lay = currentLayout();
    return lay ? *lay : none;
}

std::shared_ptr<const Mesh> TextMesh::glyphMesh() {
    refresh();
    return mesh_;
}

Material* TextMesh::ownMaterial() {
    if (!material_) {
        material_ = std::make_shared<Material>();
        material_->name = "text";
        material_->shader = Shader::Text;
        material_->transparent = true;
    }
    // Set on every call, so a changed colour shows without rebuilding the material or the mesh.
    material_->color = color;
    return material_.get();
}

Material* TextMesh::backingMaterial(const Color& background) {
    if (!backing_) {
        backing_ = std::make_shared<Material>();
        backing_->name = "text backing";
        backing_->shader = Shader::Unlit;
        backing_->transparent = true;
    }
    // The opacity comes from the backing field; the alpha of background is ignored.
    backing_->color = Color(background.r, background.g, background.b, backing);
    return backing_.get();
}

void TextMesh::onActivation(bool) {}

// Gives the box as x, y, width and height in pixels from the top left, and the anchor point
// likewise. Returns false for text without quads.
bool textScreenBox(TextMesh& text, const Camera& camera, const glm::mat4& world, glm::vec2 screen, glm::vec4& box,
                   glm::vec2& anchor) {
    const TextLayout& l = text.layout();
    if (l.quads.empty()) return false;
    auto toScreen = [&](glm::vec2 local, glm::vec2& out) {
        const glm::vec3 v = camera.worldToViewportPoint(glm::vec3(world * glm::vec4(local, 0.0f, 1.0f)));
        // Flips y: on a screen 600 high, viewport y 0.25 becomes 450.
        out = {v.x * screen.x, (1.0f - v.y) * screen.y};
        return v.z > 0.0f;
    };
    glm::vec2 lo{1e30f}, hi{-1e30f};
    for (const glm::vec2 corner : {l.min, l.max, glm::vec2{l.min.x, l.max.y}, glm::vec2{l.max.x, l.min.y}}) {
        glm::vec2 p;
        // One corner not in front of the camera rejects the whole box, because its projected
        // position would be meaningless.
        if (!toScreen(corner, p)) return false;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    if (!toScreen({0.0f, 0.0f}, anchor)) return false;
    box = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

}  // namespace pf
