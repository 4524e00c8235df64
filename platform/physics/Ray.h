// A ray in world space: origin and unit direction.
#pragma once
#include <glm/glm.hpp>

namespace pf::physics {

struct Ray {
    glm::vec3 origin, direction;
};

}  // namespace pf::physics
