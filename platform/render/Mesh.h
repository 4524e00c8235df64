// Triangle meshes on the CPU: the primitives (box, cylinder, quad, sphere; unit size, centred on
// the origin) and simple OBJ files (positions, normals, texture coordinates, triangles or quads).
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct Mesh {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    // Closed and wound counter-clockwise seen from outside (the solid primitives): its back faces
    // are never seen and are culled.
    bool closed = false;
    // GPU side, owned by the renderer.
    mutable unsigned vao = 0, vbo = 0, ebo = 0;
    mutable bool dirty = true;
    void computeBounds();
};

namespace render {
// "box" (1×1×1), "cylinder" (diameter 1, height 1, axis y), "quad" (1×1 in the
// x-y plane facing -z), "sphere" (diameter 1), or a content name of an .obj file.
Result<std::shared_ptr<Mesh>> loadMesh(const std::string& shapeOrFile);
}

}  // namespace pf
