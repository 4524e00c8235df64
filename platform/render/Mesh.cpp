#include "platform/render/Mesh.h"

#include <cmath>
#include <map>
#include <sstream>

#include "platform/core/Scene.h"
#include "platform/render/Assets.h"

namespace pf {

namespace {
// While this is null, destroying a mesh releases nothing on the GPU side.
void (*gMeshGpuRelease)(const MeshGpu&) = nullptr;
}

void render::setMeshGpuRelease(void (*release)(const MeshGpu&)) { gMeshGpuRelease = release; }

// A zero vao means there is nothing to give back. Copies start at zero, so copying a mesh doesn't
// lead to its names being released twice.
MeshGpu::~MeshGpu() {
    if (vao != 0 && gMeshGpuRelease) gMeshGpuRelease(*this);
}

// Must be called again after the vertices change; nothing here updates the bounds by itself.
void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    // Starts from a real vertex, not from zero, which would stretch the bounds to the origin: a
    // mesh from x = 2 to 3 would come out as 0 to 3.
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

namespace render {
namespace {

constexpr float kPi = 3.14159265358979f;

// c is the centre, and u and v are half edges, so the quad spans c ± u ± v. Each quad gets four
// vertices of its own, which keeps the edges of a box sharp: adjoining faces need different
// normals at the same corner.
void addQuad(Mesh& m, glm::vec3 c, glm::vec3 u, glm::vec3 v, glm::vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({c - u - v, n, {0, 0}});
    m.vertices.push_back({c + u - v, n, {1, 0}});
    m.vertices.push_back({c + u + v, n, {1, 1}});
    m.vertices.push_back({c - u + v, n, {0, 1}});
    // Counter-clockwise seen from the side the normal points to.
    if (glm::dot(glm::cross(u, v), n) > 0)
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

const glm::vec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Taking the next two axes in cyclic order makes u × v point along the positive axis: for y they
// are z and x, and z × x = y. On the negative side only the normal flips, and addQuad() then
// reverses the winding.
void addBoxFace(Mesh& m, int axis, float side) {
    const glm::vec3 n = kAxes[axis] * side;
    addQuad(m, n * 0.5f, kAxes[(axis + 1) % 3] * 0.5f, kAxes[(axis + 2) % 3] * 0.5f, n);
}

std::shared_ptr<Mesh> box() {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < 3; ++i)
        for (float s : {1.0f, -1.0f}) addBoxFace(*m, i, s);
    return m;
}

std::shared_ptr<Mesh> boxTop() {
    auto m = std::make_shared<Mesh>();
    addBoxFace(*m, 1, 1.0f);
    return m;
}

// Here u × v points to +z while the normal is -z, so addQuad() takes its reversed order.
std::shared_ptr<Mesh> quad() {
    auto m = std::make_shared<Mesh>();
    addQuad(*m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    return m;
}

std::shared_ptr<Mesh> cylinder(int segments = 32) {
    auto m = std::make_shared<Mesh>();
    // One column more than there are segments: the last lies on the first but has u = 1. Sharing
    // the first column would run the texture backwards from 31/32 to 0 across the final segment.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 n{std::cos(a), 0, std::sin(a)};
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        m->vertices.push_back({n * 0.5f + glm::vec3(0, -0.5f, 0), n, {u, 0}});
        m->vertices.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n, {u, 1}});
    }
    for (int i = 0; i < segments; ++i) {
        // Each column adds a bottom and then a top vertex, so column i starts at 2i. For i = 1 the
        // triangles are 2, 3, 5 and 2, 5, 4, counter-clockwise seen from outside.
        const auto b = static_cast<std::uint32_t>(i * 2);
        m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    // The caps repeat the rim positions because their normals point straight up or down, not
    // outwards like those of the side.
    for (float s : {1.0f, -1.0f}) {
        const auto centre = static_cast<std::uint32_t>(m->vertices.size());
        m->vertices.push_back({{0, 0.5f * s, 0}, {0, s, 0}, {0.5f, 0.5f}});
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            m->vertices.push_back({{0.5f * std::cos(a), 0.5f * s, 0.5f * std::sin(a)},
                                   {0, s, 0},
                                   {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
        }
        for (int i = 0; i < segments; ++i) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(i);
            // Growing angles turn from x towards z, which is clockwise seen from above. The top
            // cap therefore swaps its rim corners, and the bottom cap, seen from below, keeps
            // them.
            if (s > 0)
                m->indices.insert(m->indices.end(), {centre, a + 1, a});
            else
                m->indices.insert(m->indices.end(), {centre, a, a + 1});
        }
    }
    return m;
}

// 12 × 24 reads round at the sizes balls and bombs are seen; every triangle costs on a software
// rasteriser.
std::shared_ptr<Mesh> sphere(int rings = 12, int segments = 24) {
    // Rows run from the top pole to the bottom one, and the last column repeats the first with u =
    // 1. The defaults give 13 × 25 = 325 vertices. In a pole row all vertices share one position
    // but differ in u, so one triangle of each quad there has no area.
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float th = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            m->vertices.push_back({n * 0.5f, n,
                                   {static_cast<float>(s) / static_cast<float>(segments),
                                    1.0f - static_cast<float>(r) / static_cast<float>(rings)}});
        }
    }
    const auto w = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a is a corner in row r and b the one below it. With w = 25, r = 1 and s = 2 they are
            // 27 and 52, giving the triangles 27, 28, 53 and 27, 53, 52.
            const std::uint32_t a = r * w + s, b = a + w;
            m->indices.insert(m->indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    return m;
}

// Reads line by line and skips tags it doesn't know. A face is resolved as soon as it is read, so
// the positions, normals and texture coordinates it names must come earlier in the file.
Result<std::shared_ptr<Mesh>> loadObj(const std::string& name) {
    const std::string path = content::resolve(name);
    if (path.empty()) return Error{"mesh " + quote(name) + ": no such file in the content folders"};
    auto text = content::readText(path);
    if (!text) return Error{text.error()};
    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uvs;
    auto m = std::make_shared<Mesh>();
    // Maps a corner's text to its vertex. Corners written alike share one vertex, while "1//1" and
    // "1//2" become two, since one position may need several normals.
    std::map<std::string, std::uint32_t> seen;
    std::istringstream in(text.value());
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        const std::string at = path + ": line " + std::to_string(lineNo) + ": ";
        if (tag == "v" || tag == "vn") {
            glm::vec3 p;
            if (!(ls >> p.x >> p.y >> p.z)) return Error{at + "expected three numbers"};
            (tag == "v" ? pos : nrm).push_back(p);
        } else if (tag == "vt") {
            glm::vec2 t;
            if (!(ls >> t.x >> t.y)) return Error{at + "expected two numbers"};
            uvs.push_back(t);
        } else if (tag == "f") {
            std::vector<std::uint32_t> face;
            std::string ref;
            while (ls >> ref) {
                if (auto it = seen.find(ref); it != seen.end()) {
                    face.push_back(it->second);
                    continue;
                }
                int vi = 0, ti = 0, ni = 0;
                // The order matters. The full form is tried first, and "3//2" stops it after one
                // number and goes on to the next pattern. The bare "%d" matches the start of every
                // form, so tried earlier it would lose the other indices.
                if (std::sscanf(ref.c_str(), "%d/%d/%d", &vi, &ti, &ni) != 3 &&
                    std::sscanf(ref.c_str(), "%d//%d", &vi, &ni) != 2 &&
                    std::sscanf(ref.c_str(), "%d/%d", &vi, &ti) != 2 && std::sscanf(ref.c_str(), "%d", &vi) != 1)
                    return Error{at + "expected face corners v, v/t, v//n or v/t/n"};
                // OBJ indices count from 1. For texture coordinates and normals 0 stands for not
                // given; negative indices are refused.
                if (vi < 1 || vi > static_cast<int>(pos.size()) || ti < 0 || ti > static_cast<int>(uvs.size()) ||
                    ni < 0 || ni > static_cast<int>(nrm.size()))
                    return Error{at + "face corner " + quote(ref) + " refers to a missing vertex"};
                // A corner without a normal gets one pointing up, and one without texture
                // coordinates gets (0, 0).
                Vertex v{pos[static_cast<std::size_t>(vi - 1)], {0, 1, 0}, {0, 0}};
                if (ti > 0) v.uv = uvs[static_cast<std::size_t>(ti - 1)];
                if (ni > 0) v.normal = nrm[static_cast<std::size_t>(ni - 1)];
                seen[ref] = static_cast<std::uint32_t>(m->vertices.size());
                face.push_back(static_cast<std::uint32_t>(m->vertices.size()));
                m->vertices.push_back(v);
            }
            if (face.size() < 3) return Error{at + "expected a face of at least three corners"};
            // Splits the face into a fan around its first corner: corners 0, 1, 2, 3 give 0, 1, 2
            // and 0, 2, 3. This fits convex faces.
            for (std::size_t i = 1; i + 1 < face.size(); ++i)
                m->indices.insert(m->indices.end(), {face[0], face[i], face[i + 1]});
        }
    }
    if (m->indices.empty()) return Error{path + ": no faces"};
    return m;
}

std::map<std::string, std::shared_ptr<Mesh>>& meshes() {
    static std::map<std::string, std::shared_ptr<Mesh>> c;
    return c;
}

}  // namespace

void clearMeshCache() { meshes().clear(); }

Result<std::shared_ptr<Mesh>> loadMesh(const std::string& shape) {
    // Callers get the cached mesh itself, not a copy, so a change made through the pointer shows
    // wherever the shape is used.
    if (auto it = meshes().find(shape); it != meshes().end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (shape == "box") {
        m = box();
    } else if (shape == "quad") {
        m = quad();
    } else if (shape == "cylinder") {
        m = cylinder();
    } else if (shape == "sphere") {
        m = sphere();
    } else if (shape.size() > 4 && shape.substr(shape.size() - 4) == ".obj") {
        // The length test keeps the subtraction from wrapping round on short names, and also
        // rejects a bare ".obj".
        auto r = loadObj(shape);
        if (!r) return Error{r.error()};
        m = r.value();
    } else {
        return Error{"shape " + quote(shape) + ": expected box, cylinder, quad, sphere or an .obj file"};
    }
    m->name = shape;
    // A quad has a visible back, and nothing here checks that an OBJ file is closed or how it is
    // wound, so both stay open.
    m->closed = shape == "box" || shape == "cylinder" || shape == "sphere";
    m->computeBounds();
    // 12 segments stray under half a pixel from the circle below kCoarseBelowPixels.
    std::shared_ptr<Mesh> coarse;
    // 54 vertices instead of 134; the coarse sphere has 117 instead of 325.
    if (shape == "cylinder") coarse = cylinder(12);
    if (shape == "sphere") coarse = sphere(8, 12);
    if (shape == "box") {
        auto top = boxTop();
        top->name = "box (top)";
        // Bounds computed from the top face alone would start at y = 0.5 instead of -0.5.
        top->boundsMin = m->boundsMin;  // where a blob shadow under it goes
        top->boundsMax = m->boundsMax;
        m->sheet = top;
    }
    if (coarse) {
        coarse->name = shape + " (coarse)";
        coarse->closed = true;
        // The bounds match the full mesh's because 12 segments still place columns on both the x
        // and z axes, and 8 rings include the equator.
        coarse->computeBounds();
        m->coarse = coarse;
    }
    // Reached only on success, so a failed OBJ load is tried again next time.
    meshes()[shape] = m;
    return m;
}

}  // namespace render
}  // namespace pf
