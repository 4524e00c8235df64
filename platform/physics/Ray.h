// A ray in world space. Kept free of any physics back-end header so that cameras and game code
// can build rays without pulling in the physics world.
#pragma once
#include <glm/glm.hpp>

namespace pf::physics {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // need not be normalised; queries normalise it
    glm::vec3 getPoint(float distance) const { return origin + glm::normalize(direction) * distance; }
};

}  // namespace pf::physics
