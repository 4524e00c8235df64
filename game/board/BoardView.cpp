/*
 * Walks the world's objects, turns the local box of each active board into pixels through the main
 * camera and hands it straight to the callback, keeping nothing between calls.
 */
#include "game/board/BoardView.h"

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
        // Without a collider these values give the unit cube, with corners at -0.5 and +0.5 on
        // each local axis.
        glm::vec3 centre(0.0f), extent(1.0f);
        if (auto* box = o.get<pf::BoxCollider>()) {
            centre = box->center;
            extent = box->size;
        }
        const pf::Camera::BoxOnScreen b =
            cam->boxOnScreen(o.transform().worldMatrix(), centre - 0.5f * extent, centre + 0.5f * extent,
                             {static_cast<float>(W), static_cast<float>(H)});
        ScreenBox out;
        out.rect = {b.lo.x, b.lo.y, b.hi.x - b.lo.x, b.hi.y - b.lo.y};
        out.wholly = b.inView;
        each(o.path(), out);
        // False keeps the walk going, so further boards are still reported.
        return false;
    });
    return true;
}

}  // namespace board
