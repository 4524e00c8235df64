#include "game/board/BoardView.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace board {

bool eachBoardOnScreen(int W, int H, const std::function<void(const std::string& path, const ScreenBox&)>& each) {
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return false;
    pf::world().walk([&](pf::Object& o) {
        if (o.name() != kBoardName || !o.activeInHierarchy()) return false;
        glm::vec3 centre(0.0f), extent(1.0f);
        if (auto* box = o.get<pf::BoxCollider>()) {
            centre = box->center;
            extent = box->size;
        }
        const glm::mat4 m = o.transform().worldMatrix();
        float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
        ScreenBox out;
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
            const glm::vec3 v = cam->worldToViewportPoint(glm::vec3(m * glm::vec4(centre + extent * corner, 1.0f)));
            if (!(v.z > 0.0f && v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f)) out.wholly = false;
            const float px = v.x * static_cast<float>(W), py = (1.0f - v.y) * static_cast<float>(H);
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
        out.rect = {left, top, right - left, bottom - top};
        each(o.path(), out);
        return false;
    });
    return true;
}

}  // namespace board
