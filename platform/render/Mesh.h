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

// The GPU names of one mesh, owned by the render back end: a copy starts without any, and they go
// back to the back end when the mesh is destroyed (a text mesh is replaced at every change).
struct MeshGpu {
    unsigned vao = 0, vbo = 0, ebo = 0;
    unsigned context = 0;  // which GL context they belong to; names of an earlier one are dead
    MeshGpu() = default;
    MeshGpu(const MeshGpu&) {}
    MeshGpu& operator=(const MeshGpu&) { return *this; }
    ~MeshGpu();
};

struct Mesh {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    // Closed and wound counter-clockwise seen from outside (the solid primitives): its back faces
    // are never seen and are culled.
    bool closed = false;
    // A cheaper stand-in with the same bounds, drawn where the mesh covers few pixels (a board of
    // many pieces): every vertex costs on a software rasteriser.
    std::shared_ptr<const Mesh> coarse;
    // A box's top face alone (open, so seen from both sides), drawn for a box flattened to a sheet
    // (a blob shadow): its sides cover no pixels.
    std::shared_ptr<const Mesh> sheet;
    // GPU side, owned by the renderer.
    mutable MeshGpu gpu;
    mutable bool dirty = true;
    void computeBounds();
};

namespace render {
// Set by the GL back end while it has a context: frees a mesh's names.
void setMeshGpuRelease(void (*release)(const MeshGpu&));
// A mesh whose widest half extent covers fewer pixels than this on screen draws its coarse stand-in.
inline constexpr float kCoarseBelowPixels = 16.0f;
// "box" (1×1×1), "cylinder" (diameter 1, height 1, axis y), "quad" (1×1 in the
// x-y plane facing -z), "sphere" (diameter 1), or a content name of an .obj file.
Result<std::shared_ptr<Mesh>> loadMesh(const std::string& shapeOrFile);
}

}  // namespace pf
