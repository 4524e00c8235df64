#include "game/display/TextFit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/TextMesh.h"

PF_REGISTER(TextFit);

void TextFit::reflect(pf::TypeBuilder<TextFit>& t) {
    t.field("margin", &TextFit::margin).field("avoidGui", &TextFit::avoidGui).field("punchRoom", &TextFit::punchRoom);
}

namespace {

// The factor by which the box's offsets from the anchor `a` must shrink so that its edges `lo`
// and `hi` stay within [limitLo, limitHi] on one axis. An anchor outside the limits cannot be
// helped by shrinking and is left alone.
float within(float a, float lo, float hi, float limitLo, float limitHi) {
    float f = 1.0f;
    if (lo < limitLo && a > limitLo) f = std::min(f, (a - limitLo) / (a - lo));
    if (hi > limitHi && a < limitHi) f = std::min(f, (limitHi - a) / (hi - a));
    return f;
}

// The largest factor that keeps the scaled box [lo, hi] (about `a`) off the interval [blo, bhi]
// on one axis; 0 when the interval holds the anchor.
float clearOf(float a, float lo, float hi, float blo, float bhi) {
    if (bhi <= a) return lo >= bhi ? 1.0f : (a - bhi) / (a - lo);
    if (blo >= a) return hi <= blo ? 1.0f : (blo - a) / (hi - a);
    return 0.0f;
}

}  // namespace

float TextFit::FitFactor(const glm::vec4& box, glm::vec2 anchor, const glm::vec4& area,
                         const std::vector<glm::vec4>& blocked) {
    const glm::vec2 lo{box.x, box.y}, hi{box.x + box.z, box.y + box.w};
    float f = std::min(within(anchor.x, lo.x, hi.x, area.x, area.x + area.z),
                       within(anchor.y, lo.y, hi.y, area.y, area.y + area.w));
    for (const glm::vec4& b : blocked) {
        if (b.z <= 0.0f || b.w <= 0.0f) continue;
        const bool holdsAnchor =
            anchor.x >= b.x && anchor.x <= b.x + b.z && anchor.y >= b.y && anchor.y <= b.y + b.w;
        if (holdsAnchor) continue;
        // Apart on either axis is enough.
        const float fx = clearOf(anchor.x, lo.x, hi.x, b.x, b.x + b.z);
        const float fy = clearOf(anchor.y, lo.y, hi.y, b.y, b.y + b.w);
        f = std::min(f, std::max(fx, fy));
    }
    return std::clamp(f, 0.0f, 1.0f);
}

void TextFit::onStart() {
    if (auto* text = object().get<pf::TextMesh>()) baseSize_ = text->characterSize;
    homePosition_ = object().transform().localPosition;
    homeScale_ = object().transform().localScale;
}

void TextFit::onLateUpdate() {
    auto* text = object().get<pf::TextMesh>();
    pf::Camera* cam = pf::Camera::main();
    if (!text || !cam || baseSize_ <= 0.0f || text->text.empty()) return;
    // Judged where the text comes to rest, so the fly-in and the punch of the sequences neither
    // shrink it nor make it breathe.
    const pf::Transform& t = object().transform();
    glm::mat4 world = glm::translate(glm::mat4(1.0f), homePosition_) * glm::mat4_cast(t.localRotation) *
                      glm::scale(glm::mat4(1.0f), homeScale_);
    if (pf::Object* parent = object().parent()) world = parent->transform().worldMatrix() * world;

    const float W = static_cast<float>(pf::Screen::width()), H = static_cast<float>(pf::Screen::height());
    const float m = margin * std::min(W, H);
    const glm::vec4 area{m, m, W - 2.0f * m, H - 2.0f * m};
    std::vector<glm::vec4>& blocked = blocked_;
    blocked.clear();
    if (avoidGui)
        for (const pf::GuiWidget& w : pf::gui().widgets())
            if (w.kind != "label" || !w.text.empty())  // an empty label shows nothing
                blocked.push_back({w.rect.x, w.rect.y, w.rect.w, w.rect.h});

    // The projection is not linear in the size, so a few refinements from the full size on. The
    // layout scales with the size, so the trials scale the built layout instead of rebuilding it.
    const float built = text->characterSize;
    if (built <= 0.0f) return;
    float size = baseSize_;
    for (int pass = 0; pass < 4; ++pass) {
        glm::vec4 box;
        glm::vec2 anchor;
        const glm::mat4 trial = world * glm::scale(glm::mat4(1.0f), glm::vec3(size / built));
        if (!textScreenBox(*text, *cam, trial, {W, H}, box, anchor)) break;
        const float grow = 1.0f + std::max(punchRoom, 0.0f);
        box = {anchor.x + (box.x - anchor.x) * grow, anchor.y + (box.y - anchor.y) * grow, box.z * grow, box.w * grow};
        const float f = FitFactor(box, anchor, area, blocked);
        if (f >= 0.999f) break;
        size *= std::max(f, 0.05f) * 0.995f;
    }
    if (std::abs(size - built) > 1e-4f * baseSize_) text->characterSize = size;
}
