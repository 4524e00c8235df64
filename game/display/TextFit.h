// Keeps a 3D text inside the view and clear of the GUI: each frame, after the texts and the GUI
// have been laid out, the text's size is scaled down (never up past the size the scene gave it)
// until its block, as drawn from its resting place, lies inside the screen less a margin and
// meets no GUI widget of the last pass. Long translations and narrow screens thus shrink the
// text instead of cutting it.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Registry.h"

namespace pf {
class Camera;
class TextMesh;
}  // namespace pf

class TextFit : public pf::Behaviour {
public:
    float margin = 0.02f;  // kept free along the screen's edges, a fraction of its shorter side
    bool avoidGui = true;  // keep clear of the widgets of the last GUI pass too
    float punchRoom = 0.15f;  // room kept for the sequences' scale punch, a fraction of the size

    // The largest factor, at most 1, by which a box around `anchor` (the point that stays put when
    // the text shrinks) may be scaled so that it stays inside `area` and meets none of `blocked`
    // (boxes as x, y, width, height). Boxes that hold the anchor cannot be escaped and are skipped.
    static float FitFactor(const glm::vec4& box, glm::vec2 anchor, const glm::vec4& area,
                           const std::vector<glm::vec4>& blocked);

    void onStart() override;
    void onLateUpdate() override;

    static void reflect(pf::TypeBuilder<TextFit>& t);

private:
    float baseSize_ = 0.0f;
    glm::vec3 homePosition_{0.0f};
    glm::vec3 homeScale_{1.0f};
    std::vector<glm::vec4> blocked_;  // kept so that its storage serves every frame
};
