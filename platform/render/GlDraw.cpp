#include "platform/render/GlDraw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/GlyphSet.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ScreenImage.h"
#include "platform/render/ScreenText.h"
#include "platform/render/Shaders.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextMesh.h"

namespace pf::physics {
glm::mat4 renderMatrix(const Object& obj) __attribute__((weak));
}

namespace pf::render::gl {
namespace {

struct MeshProgram {
    GLuint id = 0;
    bool tried = false;
    GLint viewProj, model, normalMat, color, tex, useTex, mode, lightDir, eye, gridColor, gridWidth;
};
struct QuadProgram {
    GLuint id = 0;
    bool tried = false;
    GLint viewProj, tex;
};

struct QuadVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

// Shading variants of the instanced program, in the order of shaders::kInstancedVariants.
enum Variant { kLit, kLitTex, kUnlit, kUnlitTex, kGrid, kGridTex, kVariants };
static_assert(kVariants == shaders::kInstancedVariantCount);

// One texture's (and blend's) share of a quad stream.
struct QuadRange {
    const Texture* texture;
    GLint first;
    GLsizei count;
    bool additive;
};
// Billboards or screen quads of a frame: uploaded once into storage kept from frame to frame,
// then drawn range by range (a buffer re-specified or written per draw costs the driver an
// allocation each time).
struct QuadStream {
    GLuint vao = 0, vbo = 0;
    GLsizeiptr capacity = 0;
    std::vector<QuadRange> ranges;
};

struct InstProgram {
    GLuint id = 0;
    bool tried = false;
    GLint viewProj, tex, toLight, eye, gridColor, gridWidth;
    int frameSet = -1;  // the frame whose camera uniforms it holds
};

// One instance as the vertex shader reads it (locations 3..10).
struct Instance {
    glm::vec4 model[4];
    glm::vec3 normal[3];
    glm::vec4 color;
};

// A vertex of a merged batch, already in world space; the instanced programs read it with an
// identity model and normal matrix and its colour per vertex (location 10).
struct MergedVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color;
};

// Stretches of two or more small meshes that look alike (one mesh or several) go out as one
// plain draw of their vertices moved on the CPU: llvmpipe runs its vertex stage, and allocates,
// once per instance and at least twice per draw.
constexpr std::size_t kMergeFrom = 2;
constexpr std::size_t kMergeVerticesUpTo = 256;
// How many earlier draws a transparent item may move past to join one of its look.
constexpr std::size_t kLookBack = 32;

struct State {
    MeshProgram mesh;
    QuadProgram quad;
    InstProgram inst[kVariants];
    QuadStream particleQuads, uiQuads;
    std::vector<QuadVertex> quadVerts;  // quads pushed and not yet drawn
    GLuint instVbo = 0;
    GLsizeiptr instCapacity = 0;
    std::vector<Instance> instances;
    GLuint mergedVao = 0, mergedVbo = 0, mergedEbo = 0;
    GLsizeiptr mergedVboCapacity = 0, mergedEboCapacity = 0;
    std::vector<MergedVertex> mergedVerts;
    std::vector<std::uint32_t> mergedIndices;
    int frame = 0;
    GLuint boundTex = 0;
    GLuint program = 0;
    std::shared_ptr<Texture> white, spark;
    std::shared_ptr<const Mesh> unitQuad;
    std::shared_ptr<Material> blob;
} S;

bool gInstancing = [] {
    const char* e = std::getenv("PF_RENDER_INSTANCING");
    return !(e && std::string(e) == "0");
}();

Counters gCounters;

// The one light of the scene, shining down and a little towards the viewer.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));

glm::mat3 normalMatrix(const glm::mat4& model) { return glm::transpose(glm::inverse(glm::mat3(model))); }

GLuint compile(GLenum type, const std::string& src) {
    const char* p = src.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log::error(std::string("render: shader did not compile: ") + buf);
    }
    return s;
}

GLuint link(const shaders::Source& source) {
    using shaders::Profile;
    using shaders::Stage;
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, shaders::forProfile(Profile::Desktop, Stage::Vertex, source.vertex));
    GLuint f = compile(GL_FRAGMENT_SHADER, shaders::forProfile(Profile::Desktop, Stage::Fragment, source.fragment));
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log::error("render: shader program " + source.name + " did not link: " + buf);
        return 0;
    }
    return p;
}

// Programs link the first time something draws with them: a level uses only some of the
// shading variants, and the one-at-a-time program draws only with instancing off, so the rest
// are never compiled (and headless screenshots compile only what they show). A program that does
// not link is tried once; its draws are skipped with the error logged.
// A uniform a program's draws set, and where its location is kept.
template <class Program>
struct Uniform {
    const char* name;
    GLint Program::*location;
};
constexpr Uniform<MeshProgram> kMeshUniforms[] = {
    {"uViewProj", &MeshProgram::viewProj}, {"uModel", &MeshProgram::model},     {"uNormalMat", &MeshProgram::normalMat},
    {"uColor", &MeshProgram::color},       {"uTex", &MeshProgram::tex},         {"uUseTex", &MeshProgram::useTex},
    {"uMode", &MeshProgram::mode},         {"uLightDir", &MeshProgram::lightDir}, {"uEye", &MeshProgram::eye},
    {"uGridColor", &MeshProgram::gridColor}, {"uGridWidth", &MeshProgram::gridWidth}};
constexpr Uniform<InstProgram> kInstUniforms[] = {
    {"uViewProj", &InstProgram::viewProj}, {"uTex", &InstProgram::tex},
    {"uToLight", &InstProgram::toLight},   {"uEye", &InstProgram::eye},
    {"uGridColor", &InstProgram::gridColor}, {"uGridWidth", &InstProgram::gridWidth}};
constexpr Uniform<QuadProgram> kQuadUniforms[] = {{"uViewProj", &QuadProgram::viewProj}, {"uTex", &QuadProgram::tex}};

// The source is made only for the one link: draws ask for their program every time.
template <class Program, class MakeSource, std::size_t N>
Program& linkOnce(Program& p, MakeSource source, const Uniform<Program> (&uniforms)[N]) {
    if (p.tried) return p;
    p.tried = true;
    p.id = link(source());
    if (p.id)
        for (const Uniform<Program>& u : uniforms) p.*u.location = glGetUniformLocation(p.id, u.name);
    return p;
}

MeshProgram& meshProgram() { return linkOnce(S.mesh, [] { return shaders::mesh(); }, kMeshUniforms); }
InstProgram& instProgram(Variant v) {
    return linkOnce(S.inst[v], [v] { return shaders::instanced(v); }, kInstUniforms);
}

// Kept in the state (not in statics) so that a new context never sees names of an old one.
const Texture& whiteTexture() {
    if (!S.white) S.white = loadTexture("@white").value();
    return *S.white;
}

// The unit quad that blob shadows and text backing plates are drawn with.
const std::shared_ptr<const Mesh>& quadMesh() {
    if (!S.unitQuad) S.unitQuad = loadMesh("quad").value();
    return S.unitQuad;
}

// The atlas a text draws from, or none.
const Texture* atlasOf(const Font* f) { return f && f->atlas() ? f->atlas().get() : nullptr; }

void useProgram(GLuint id) {
    if (S.program == id) return;
    glUseProgram(id);
    S.program = id;
}

void bindTexture(const Texture& t) {
    if (t.glId == 0) glGenTextures(1, &t.glId);
    if (S.boundTex != t.glId || t.dirty) glBindTexture(GL_TEXTURE_2D, t.glId);
    S.boundTex = t.glId;
    if (t.dirty) {
        if (t.channels == 1) {
            uploadAlpha(t.width, t.height, t.rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        }
        if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.dirty = false;
        if (t.freeAfterUpload) std::vector<std::uint8_t>().swap(const_cast<Texture&>(t).rgba);
    }
}

// A float attribute of an interleaved vertex buffer, switched on.
void floatAttrib(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
}

// Which context the GPU names of meshes belong to; every new context starts a new one.
unsigned gContext = 0;
int gLiveMeshes = 0;

void releaseMesh(const MeshGpu& g) {
    if (g.context != gContext) return;  // died with its context
    glDeleteVertexArrays(1, &g.vao);
    const GLuint buffers[] = {g.vbo, g.ebo};
    glDeleteBuffers(2, buffers);
    --gLiveMeshes;
}

void upload(const Mesh& m) {
    MeshGpu& g = m.gpu;
    if (g.vao != 0 && g.context != gContext) g.vao = 0;  // named in a context that is gone
    if (!m.dirty && g.vao != 0) return;
    if (g.vao == 0) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        g.context = gContext;
        ++gLiveMeshes;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    floatAttrib(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    floatAttrib(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    floatAttrib(2, 2, sizeof(Vertex), offsetof(Vertex, uv));
    // Per-instance attributes come from the shared instance buffer; each batch points them at its
    // own range (no base instance in GL 3.3 / GLES 3.0).
    for (GLuint a = 3; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    m.dirty = false;
}

void pointInstances(std::size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, S.instVbo);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, normal) + c * sizeof(glm::vec3)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
}

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    const Material* material;
    const Texture* texture;  // overrides the material's texture (font atlases)
    glm::mat4 model;
    float depth;
    Shader mode;
    std::size_t seq = 0;  // its place in the list: equal items keep their order (std::stable_sort allocates)
};

// Numbers the items in list order for a sort that keeps equal ones in that order.
template <class T>
void number(std::vector<T>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) items[i].seq = i;
}

// Flattened along its y axis to under a hundredth of its width and depth.
bool isSheet(const glm::mat4& model) {
    const float y = glm::length(glm::vec3(model[1]));
    return y * 100.0f < std::min(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2])));
}

glm::mat4 modelOf(const Object& o) {
    // Interpolated poses where the physics facility is linked in; plain transforms otherwise.
    if (&physics::renderMatrix != nullptr) return physics::renderMatrix(o);
    return o.transform().worldMatrix();
}

const Texture* textureOf(const DrawItem& it) { return it.texture ? it.texture : it.material->texture.get(); }

// ---- one draw per mesh (the fallback path) ----

void drawItem(const DrawItem& it, const glm::vec3& eye) {
    upload(*it.mesh);
    const Material& m = *it.material;
    glUniformMatrix4fv(S.mesh.model, 1, GL_FALSE, glm::value_ptr(it.model));
    const glm::mat3 nm = normalMatrix(it.model);
    glUniformMatrix3fv(S.mesh.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(S.mesh.color, 1, glm::value_ptr(m.color));
    glUniform1i(S.mesh.mode, static_cast<int>(it.mode));
    glUniform3fv(S.mesh.eye, 1, glm::value_ptr(eye));
    glUniform4fv(S.mesh.gridColor, 1, glm::value_ptr(m.gridColor));
    glUniform1f(S.mesh.gridWidth, m.gridWidth);
    const Texture* tex = textureOf(it);
    glUniform1i(S.mesh.useTex, tex ? 1 : 0);
    bindTexture(tex ? *tex : whiteTexture());
    glBindVertexArray(it.mesh->gpu.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(it.mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
    ++gCounters.drawCalls;
    gCounters.triangles += static_cast<int>(it.mesh->indices.size() / 3);
}

// ---- instanced batches ----

Variant variantOf(const DrawItem& it) {
    const bool tex = textureOf(it) != nullptr;
    switch (it.mode) {
        case Shader::Unlit:
        case Shader::Text: return tex ? kUnlitTex : kUnlit;
        case Shader::Grid: return tex ? kGridTex : kGrid;
        case Shader::Lit: break;
    }
    return tex ? kLitTex : kLit;
}

// Back faces of a closed mesh are skipped, unless a mirroring scale turns it inside out. The
// rasteriser's work per triangle is what limits a board of pieces on llvmpipe.
bool cullable(const DrawItem& it) { return it.mesh->closed && glm::determinant(glm::mat3(it.model)) > 0.0f; }

// Everything a draw fixes but the mesh: program variant, texture, culling and grid look.
bool sameLook(const DrawItem& a, const DrawItem& b) {
    if (variantOf(a) != variantOf(b) || textureOf(a) != textureOf(b)) return false;
    if (cullable(a) != cullable(b)) return false;
    if (a.mode == Shader::Grid)
        return a.material->gridColor == b.material->gridColor && a.material->gridWidth == b.material->gridWidth;
    return true;
}

// Items of one instanced batch share everything but their matrix and colour.
bool sameBatch(const DrawItem& a, const DrawItem& b) { return a.mesh == b.mesh && sameLook(a, b); }

bool smallMesh(const DrawItem& it) { return it.mesh->vertices.size() <= kMergeVerticesUpTo; }

Instance instanceOf(const DrawItem& it) {
    Instance in;
    for (int c = 0; c < 4; ++c) in.model[c] = it.model[c];
    const glm::mat3 nm = normalMatrix(it.model);
    for (int c = 0; c < 3; ++c) in.normal[c] = nm[c];
    in.color = it.material->color;
    return in;
}

struct Batch {
    const DrawItem* first;  // stands for the batch's mesh, variant, texture and grid look
    std::size_t instance;   // first instance in the frame's instance buffer
    std::size_t count;
    bool merged = false;          // drawn from the frame's merged vertices
    std::size_t firstIndex = 0;   // its range in the merged index buffer
    std::size_t indexCount = 0;
};

// Appends items [first, last) as world-space vertices and indices of one merged batch, in their
// order (a stretch of transparent items blends as it would one by one).
Batch mergeItems(const std::vector<DrawItem>& items, std::size_t first, std::size_t last) {
    Batch b{&items[first], 0, last - first, true, S.mergedIndices.size(), 0};
    for (std::size_t k = first; k < last; ++k) {
        const DrawItem& it = items[k];
        const glm::mat3 nm = normalMatrix(it.model);
        const glm::vec4 color = it.material->color;
        const auto base = static_cast<std::uint32_t>(S.mergedVerts.size());
        for (const Vertex& v : it.mesh->vertices)
            S.mergedVerts.push_back({glm::vec3(it.model * glm::vec4(v.position, 1.0f)), nm * v.normal, v.uv, color});
        for (std::uint32_t i : it.mesh->indices) S.mergedIndices.push_back(base + i);
        b.indexCount += it.mesh->indices.size();
    }
    return b;
}

// Groups consecutive items into draws: a stretch of small meshes that look alike merged into
// one, otherwise runs of one mesh instanced.
void batchRuns(const std::vector<DrawItem>& items, std::vector<Batch>& out) {
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        if (smallMesh(items[i]))
            while (j < items.size() && smallMesh(items[j]) && sameLook(items[i], items[j])) ++j;
        if (j - i >= kMergeFrom) {
            out.push_back(mergeItems(items, i, j));
            i = j;
            continue;
        }
        j = i + 1;
        while (j < items.size() && sameBatch(items[i], items[j])) ++j;
        out.push_back({&items[i], S.instances.size(), j - i});
        for (std::size_t k = i; k < j; ++k) S.instances.push_back(instanceOf(items[k]));
        i = j;
    }
}

// A stretch of transparent items drawn together, and the screen boxes they cover: each of its
// first members its own (a crosshair's two lines cover two thin boxes, not the square around
// them), the rest in the last box.
struct TransparentGroup {
    std::size_t look;  // an item of the group: the look every member shares
    bool mergeable;
    int boxes = 0;
    std::array<glm::vec4, 4> box{};  // lo.x, lo.y, hi.x, hi.y

    void add(const glm::vec4& b) {
        if (boxes < static_cast<int>(box.size())) {
            box[static_cast<std::size_t>(boxes++)] = b;
            return;
        }
        glm::vec4& last = box.back();
        last = {std::min(last.x, b.x), std::min(last.y, b.y), std::max(last.z, b.z), std::max(last.w, b.w)};
    }
    bool covers(const glm::vec4& b) const {
        for (int k = 0; k < boxes; ++k) {
            const glm::vec4& o = box[static_cast<std::size_t>(k)];
            if (b.x < o.z && o.x < b.z && b.y < o.w && o.y < b.w) return true;
        }
        return false;
    }
};

struct UiItem {
    float z;
    ScreenImage* image;
    ScreenText* text;
    std::size_t seq = 0;
};

// The frame's draw lists, kept so that their storage serves every frame.
struct FrameLists {
    std::vector<DrawItem> opaque, shadows, transparent;
    std::vector<Batch> opaqueB, shadowB, transparentB;
    std::vector<TransparentGroup> groups;
    std::vector<std::size_t> groupOf;  // by item seq
    std::vector<UiItem> ui;
} F;

// Writes data into a buffer kept from frame to frame; new storage only when it must grow (new
// storage every frame is a fresh allocation of the driver's, megabytes for a big board).
void fillBuffer(GLenum target, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
    if (bytes > capacity) {
        capacity = bytes + bytes / 2;
        glBufferData(target, capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, bytes, data);
}

void uploadInstances() {
    if (S.instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, S.instVbo);
    fillBuffer(GL_ARRAY_BUFFER, S.instCapacity, S.instances.data(),
               static_cast<GLsizeiptr>(S.instances.size() * sizeof(Instance)));
}

void uploadMerged() {
    if (S.mergedIndices.empty()) return;
    glBindVertexArray(S.mergedVao);
    glBindBuffer(GL_ARRAY_BUFFER, S.mergedVbo);
    fillBuffer(GL_ARRAY_BUFFER, S.mergedVboCapacity, S.mergedVerts.data(),
               static_cast<GLsizeiptr>(S.mergedVerts.size() * sizeof(MergedVertex)));
    fillBuffer(GL_ELEMENT_ARRAY_BUFFER, S.mergedEboCapacity, S.mergedIndices.data(),
               static_cast<GLsizeiptr>(S.mergedIndices.size() * sizeof(std::uint32_t)));
}

// False when the variant's program is not there to draw with.
bool useInstProgram(Variant v, const glm::mat4& viewProj, const glm::vec3& eye) {
    InstProgram& p = instProgram(v);
    if (!p.id) return false;
    useProgram(p.id);
    if (p.frameSet == S.frame) return true;
    p.frameSet = S.frame;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const glm::vec3 toLight = -kLightDir;
    glUniform3fv(p.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(p.eye, 1, glm::value_ptr(eye));
    glUniform1i(p.tex, 0);
    return true;
}

void drawBatch(const Batch& b, const glm::mat4& viewProj, const glm::vec3& eye) {
    const DrawItem& it = *b.first;
    const Variant v = variantOf(it);
    if (!useInstProgram(v, viewProj, eye)) return;
    if (v == kGrid || v == kGridTex) {
        glUniform4fv(S.inst[v].gridColor, 1, glm::value_ptr(it.material->gridColor));
        glUniform1f(S.inst[v].gridWidth, it.material->gridWidth);
    }
    if (const Texture* t = textureOf(it)) bindTexture(*t);
    if (cullable(it))
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (b.merged) {
        // The instance attributes read as constants: identity matrices (the colour comes per vertex).
        glBindVertexArray(S.mergedVao);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttrib4f(3 + c, c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f, c == 3 ? 1.0f : 0.0f);
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttrib3f(7 + c, c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(b.firstIndex * sizeof(std::uint32_t)));
        ++gCounters.drawCalls;
        gCounters.triangles += static_cast<int>(b.indexCount / 3);
        return;
    }
    upload(*it.mesh);
    glBindVertexArray(it.mesh->gpu.vao);
    pointInstances(b.instance);
    const auto n = static_cast<GLsizei>(it.mesh->indices.size());
    glDrawElementsInstanced(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    ++gCounters.drawCalls;
    gCounters.triangles += static_cast<int>(it.mesh->indices.size() / 3 * b.count);
}

// ---- screen-space and billboard quads ----

void pushQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, glm::vec2 uv0,
              glm::vec2 uv1, const glm::vec4& col) {
    // a bottom-left, b bottom-right, c top-right, d top-left; uv0 top-left of the image.
    S.quadVerts.push_back({a, {uv0.x, uv1.y}, col});
    S.quadVerts.push_back({b, {uv1.x, uv1.y}, col});
    S.quadVerts.push_back({c, {uv1.x, uv0.y}, col});
    S.quadVerts.push_back({a, {uv0.x, uv1.y}, col});
    S.quadVerts.push_back({c, {uv1.x, uv0.y}, col});
    S.quadVerts.push_back({d, {uv0.x, uv0.y}, col});
}

// The quads pushed since the stream's last range draw with this texture and blend (in the last
// range's draw when it has the same).
void closeRange(QuadStream& st, const Texture& tex, bool additive = false) {
    const GLint first = st.ranges.empty() ? 0 : st.ranges.back().first + st.ranges.back().count;
    const auto count = static_cast<GLsizei>(S.quadVerts.size()) - first;
    if (count <= 0) return;
    if (!st.ranges.empty() && st.ranges.back().texture == &tex && st.ranges.back().additive == additive && gInstancing)
        st.ranges.back().count += count;
    else
        st.ranges.push_back({&tex, first, count, additive});
}

void drawRanges(QuadStream& st) {
    if (!st.ranges.empty()) {
        glBindVertexArray(st.vao);
        glBindBuffer(GL_ARRAY_BUFFER, st.vbo);
        fillBuffer(GL_ARRAY_BUFFER, st.capacity, S.quadVerts.data(),
                   static_cast<GLsizeiptr>(S.quadVerts.size() * sizeof(QuadVertex)));
        bool additive = false;
        for (const QuadRange& r : st.ranges) {
            if (r.additive != additive) glBlendFunc(GL_SRC_ALPHA, r.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            additive = r.additive;
            bindTexture(*r.texture);
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
            ++gCounters.drawCalls;
            gCounters.triangles += static_cast<int>(r.count / 3);
        }
        if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    st.ranges.clear();
    S.quadVerts.clear();
}

std::shared_ptr<Material> blobMaterial() {
    if (!S.blob) {
        S.blob = std::make_shared<Material>();
        S.blob->name = "blob";
        S.blob->shader = Shader::Unlit;
        S.blob->transparent = true;
        auto t = loadTexture("@blob");
        S.blob->texture = Asset<Texture>{"@blob", t.value()};
    }
    return S.blob;
}

void drawParticles(const glm::mat4& viewProj, const Camera& cam) {
    const glm::quat r = cam.object().transform().rotation();
    const glm::vec3 right = r * glm::vec3(1, 0, 0), up = r * glm::vec3(0, 1, 0);
    useProgram(S.quad.id);
    glUniformMatrix4fv(S.quad.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glDepthMask(GL_FALSE);
    for (ParticleEffect* e : world().live<ParticleEffect>()) {
        if (!e->enabled() || e->particles().empty()) continue;
        for (const Particle& p : e->particles()) {
            const float t = p.age / p.lifetime;
            const glm::vec4 col = glm::mix(e->startColor, e->endColor, t);
            const glm::vec3 rx = right * p.size * 0.5f, uy = up * p.size * 0.5f;
            pushQuad(p.position - rx - uy, p.position + rx - uy, p.position + rx + uy, p.position - rx + uy, {0, 0},
                     {1, 1}, col);
        }
        const Texture* tex = e->texture.get();
        if (!tex) {
            if (!S.spark) S.spark = loadTexture("@spark").value();
            tex = S.spark.get();
        }
        closeRange(S.particleQuads, *tex, e->additive);
    }
    drawRanges(S.particleQuads);
    glDepthMask(GL_TRUE);
}

void drawScreenUi(int width, int height) {
    useProgram(S.quad.id);
    const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    glUniformMatrix4fv(S.quad.viewProj, 1, GL_FALSE, glm::value_ptr(ortho));
    glUniform1i(S.quad.tex, 0);
    glDisable(GL_DEPTH_TEST);
    std::vector<UiItem>& items = F.ui;
    items.clear();
    for (ScreenImage* i : world().live<ScreenImage>())
        if (i->enabled()) items.push_back({i->object().transform().position().z, i, nullptr});
    for (ScreenText* t : world().live<ScreenText>())
        if (t->enabled() && !t->text.empty()) items.push_back({t->object().transform().position().z, nullptr, t});
    // Larger depth first, so nearer labels cover farther ones.
    number(items);
    std::sort(items.begin(), items.end(), [](const UiItem& a, const UiItem& b) { return a.z != b.z ? a.z > b.z : a.seq < b.seq; });
    // The default font is looked up once a frame, only when a label has none of its own.
    std::shared_ptr<Font> fallback;
    auto fontOf = [&](const ScreenText& st) {
        if (st.font) return st.font.get();
        if (!fallback) fallback = defaultFont();
        return fallback.get();
    };
    // Every label's characters are in its font before any quad is pushed: a bake for one label
    // would move the glyphs of the labels pushed before it (the quads draw after them all).
    for (const UiItem& it : items)
        if (it.text)
            if (const Font* f = fontOf(*it.text)) f->holdText(it.text->text);
    // Neighbours with the same texture go out together; the order of the quads stays the same.
    const Texture* pending = nullptr;
    auto use = [&](const Texture& t) {
        if (pending && (pending != &t || !gInstancing)) closeRange(S.uiQuads, *pending);
        pending = &t;
    };
    for (const UiItem& it : items) {
        if (it.image) {
            use(it.image->texture ? *it.image->texture.get() : whiteTexture());
            const glm::vec4 r = it.image->screenRect();
            pushQuad({r.x, r.y, 0}, {r.x + r.z, r.y, 0}, {r.x + r.z, r.y + r.w, 0}, {r.x, r.y + r.w, 0}, {0, 0}, {1, 1},
                     it.image->color);
            continue;
        }
        ScreenText& st = *it.text;
        Font* f = fontOf(st);
        if (!f || !f->atlas()) continue;
        use(*f->atlas());
        TextAnchor a = TextAnchor::MiddleCenter;
        TextAlignment al = TextAlignment::Center;
        parseAnchor(st.anchor, a);
        parseAlignment(st.alignment, al);
        const TextLayout& lay = st.layout(*f, a, al);
        const glm::vec2 o = glm::round(st.screenPosition());
        for (const GlyphQuad& q : lay.quads)
            pushQuad({o.x + q.min.x, o.y + q.min.y, 0}, {o.x + q.max.x, o.y + q.min.y, 0},
                     {o.x + q.max.x, o.y + q.max.y, 0}, {o.x + q.min.x, o.y + q.max.y, 0}, q.uvMin, q.uvMax, st.color);
    }
    if (pending) closeRange(S.uiQuads, *pending);
    drawRanges(S.uiQuads);
    glEnable(GL_DEPTH_TEST);
}

// Transparent items come back to front, which scatters items that look alike (piece shadows
// between a crosshair's lines and the gadgets) into a draw each. An item may join an earlier
// stretch of its look when nothing drawn since covers any of its screen box: blending is then
// the same pixel for pixel, and the stretch goes out as one merged draw.
void groupTransparent(std::vector<DrawItem>& items, const Camera& cam, glm::vec2 screen) {
    const Camera::Projector proj = cam.projector(screen);
    number(items);
    auto& groups = F.groups;
    auto& groupOf = F.groupOf;
    groups.clear();
    groupOf.assign(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        const Camera::BoxOnScreen b = proj.box(it.model, it.mesh->boundsMin, it.mesh->boundsMax);
        // Partly behind the eye: its box says nothing, so it stays in place.
        const glm::vec4 box = b.inFront ? glm::vec4(b.lo, b.hi) : glm::vec4(-1e30f, -1e30f, 1e30f, 1e30f);
        const bool mergeable = b.inFront && smallMesh(it);
        // Looking back a bounded way keeps a frame of many interleaved looks linear.
        std::size_t join = groups.size();  // none
        const std::size_t stop = groups.size() > kLookBack ? groups.size() - kLookBack : 0;
        for (std::size_t g = groups.size(); mergeable && g-- > stop;) {
            const TransparentGroup& t = groups[g];
            if (t.mergeable && sameLook(items[t.look], it)) {
                join = g;
                break;
            }
            if (t.covers(box)) break;  // drawn over it
        }
        if (join == groups.size()) groups.push_back({i, mergeable});
        groups[join].add(box);
        groupOf[it.seq] = join;
    }
    std::sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
        return groupOf[a.seq] != groupOf[b.seq] ? groupOf[a.seq] < groupOf[b.seq] : a.seq < b.seq;
    });
}

// Opaque batches: the board's grid last so that pieces on it fill first and hide its pixels from
// the (costlier) grid shading; items of one look side by side, so that their small meshes merge
// into one draw; within a batch near instances first, again to spare pixels.
void sortOpaque(std::vector<DrawItem>& items) {
    number(items);
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        const bool ga = a.mode == Shader::Grid, gb = b.mode == Shader::Grid;
        if (ga != gb) return gb;
        if (cullable(a) != cullable(b)) return cullable(a);
        const Variant va = variantOf(a), vb = variantOf(b);
        if (va != vb) return va < vb;
        const Texture *ta = textureOf(a), *tb = textureOf(b);
        if (ta != tb) return ta < tb;
        if (smallMesh(a) != smallMesh(b)) return smallMesh(a);
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.material != b.material) return a.material < b.material;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.seq < b.seq;
    });
}

}  // namespace

Counters& counters() { return gCounters; }

void uploadAlpha(int width, int height, const void* pixels) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    GLint align = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, align);
}
void setInstancing(bool on) { gInstancing = on; }
bool instancing() { return gInstancing; }

bool initResources() {
    ++gContext;
    gLiveMeshes = 0;
    setMeshGpuRelease(releaseMesh);
    // The screen UI always draws, so its program is checked at start; the mesh programs link
    // when first drawn with.
    if (!linkOnce(S.quad, [] { return shaders::quad(); }, kQuadUniforms).id) return false;
    glGenBuffers(1, &S.instVbo);
    glGenVertexArrays(1, &S.mergedVao);
    glGenBuffers(1, &S.mergedVbo);
    glGenBuffers(1, &S.mergedEbo);
    glBindVertexArray(S.mergedVao);
    glBindBuffer(GL_ARRAY_BUFFER, S.mergedVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.mergedEbo);
    floatAttrib(0, 3, sizeof(MergedVertex), offsetof(MergedVertex, position));
    floatAttrib(1, 3, sizeof(MergedVertex), offsetof(MergedVertex, normal));
    floatAttrib(2, 2, sizeof(MergedVertex), offsetof(MergedVertex, uv));
    floatAttrib(10, 4, sizeof(MergedVertex), offsetof(MergedVertex, color));
    for (QuadStream* st : {&S.particleQuads, &S.uiQuads}) {
        glGenVertexArrays(1, &st->vao);
        glGenBuffers(1, &st->vbo);
        glBindVertexArray(st->vao);
        glBindBuffer(GL_ARRAY_BUFFER, st->vbo);
        floatAttrib(0, 3, sizeof(QuadVertex), offsetof(QuadVertex, pos));
        floatAttrib(1, 2, sizeof(QuadVertex), offsetof(QuadVertex, uv));
        floatAttrib(2, 4, sizeof(QuadVertex), offsetof(QuadVertex, color));
    }
    glBindVertexArray(0);
    return true;
}

void releaseResources() {
    if (S.mesh.id) glDeleteProgram(S.mesh.id);
    if (S.quad.id) glDeleteProgram(S.quad.id);
    for (const InstProgram& p : S.inst)
        if (p.id) glDeleteProgram(p.id);
    if (S.instVbo) glDeleteBuffers(1, &S.instVbo);
    const GLuint merged[] = {S.mergedVbo, S.mergedEbo};
    glDeleteBuffers(2, merged);
    if (S.mergedVao) glDeleteVertexArrays(1, &S.mergedVao);
    for (const QuadStream* st : {&S.particleQuads, &S.uiQuads}) {
        if (st->vbo) glDeleteBuffers(1, &st->vbo);
        if (st->vao) glDeleteVertexArrays(1, &st->vao);
    }
    S = State{};
    // The names of meshes still alive die with the context.
    setMeshGpuRelease(nullptr);
    gLiveMeshes = 0;
}

int liveMeshes() { return gLiveMeshes; }

void drawFrame(int width, int height) {
    gCounters = {};
    ++S.frame;
    // Another context user (the GUI back end) may have changed these since the last frame.
    S.program = 0;
    S.boundTex = 0;
    glViewport(0, 0, width, height);
    Camera* cam = Camera::main();
    const Color bg = cam ? cam->backgroundColor : Color(0, 0, 0, 1);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Quads and text are seen from both sides; batches of closed meshes turn culling on.
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    if (cam) {
        const glm::mat4 viewProj = cam->projectionMatrix() * cam->viewMatrix();
        const glm::mat4 view = cam->viewMatrix();
        // A plain GL projection has a negative determinant; the view's z flip (forward = +z) or a
        // mirroring projection of the game's own turns the winding seen on screen around.
        glFrontFace(glm::determinant(viewProj) > 0.0f ? GL_CW : GL_CCW);
        const glm::vec3 eye = cam->object().transform().position();
        std::vector<DrawItem>&opaque = F.opaque, &shadows = F.shadows, &transparent = F.transparent;
        auto depthOf = [&](const glm::mat4& model) { return -(view * model[3]).z; };
        // A text's backing plate, a little behind the block so it is drawn first.
        auto addBacking = [&](TextMesh& t, const glm::mat4& model) {
            if (t.backing <= 0.0f) return;
            const TextLayout& l = t.layout();
            if (l.quads.empty()) return;
            const float margin = TextMesh::kBackingMargin * t.characterSize;
            const glm::vec2 centre = (l.min + l.max) * 0.5f;
            const glm::vec2 size = l.max - l.min + glm::vec2(2.0f * margin);
            const glm::mat4 pm = model * glm::translate(glm::mat4(1), glm::vec3(centre, 0.02f * t.characterSize)) *
                                 glm::scale(glm::mat4(1), glm::vec3(size, 1.0f));
            transparent.push_back({quadMesh(), t.backingMaterial(bg), nullptr, pm, depthOf(pm), Shader::Unlit});
        };
        // Pixels per world unit at clip w = 1 (a perspective divides by the distance, an
        // orthographic projection keeps w at 1).
        const float focal = std::abs(cam->projectionMatrix()[1][1]) * static_cast<float>(height) * 0.5f;
        auto pixelsOf = [&](const Mesh& m, const glm::mat4& model) {
            const glm::vec3 e = (m.boundsMax - m.boundsMin) * 0.5f;
            const float r = std::max({glm::length(glm::vec3(model[0])) * e.x, glm::length(glm::vec3(model[1])) * e.y,
                                      glm::length(glm::vec3(model[2])) * e.z});
            return r * focal / std::max(std::abs((viewProj * model[3]).w), 1e-4f);
        };
        // A text with a character new to the run bakes its font again, which moves the glyphs of
        // texts gathered before it: the gather runs again then (the set grows once per character).
        for (int pass = 0; pass < 4; ++pass) {
            const std::uint32_t glyphsAt = glyphs::generation();
            opaque.clear();
            shadows.clear();
            transparent.clear();
            for (MeshRenderer* r : world().live<MeshRenderer>()) {
                if (!r->enabled()) continue;
                const Object& o = r->object();
                const glm::mat4 model = modelOf(o);
                Material* mat = r->drawMaterial();
                TextMesh* tm = o.get<TextMesh>();
                std::shared_ptr<const Mesh> mesh = tm ? tm->glyphMesh() : r->mesh();
                if (mesh && mesh->coarse && pixelsOf(*mesh, model) < kCoarseBelowPixels) mesh = mesh->coarse;
                if (mesh && mesh->sheet && isSheet(model)) mesh = mesh->sheet;
                DrawItem it{std::move(mesh), mat, nullptr, model, depthOf(model), mat->shader};
                if (!it.mesh || it.mesh->indices.empty()) continue;
                if (tm) {
                    addBacking(*tm, model);
                    it.texture = atlasOf(tm->currentFont());
                    if (it.mode == Shader::Lit || it.mode == Shader::Grid) it.mode = Shader::Text;
                }
                (mat->transparent || tm || mat->color.a < 0.999f ? transparent : opaque).push_back(it);
                if (r->castShadow) {
                    // A soft blob flat under the foot of the mesh's bounds, a little wider than it.
                    const glm::vec3 bmin = it.mesh->boundsMin, bmax = it.mesh->boundsMax;
                    const glm::vec3 foot = glm::vec3(model * glm::vec4((bmin.x + bmax.x) * 0.5f, bmin.y, (bmin.z + bmax.z) * 0.5f, 1));
                    const float w = glm::length(glm::vec3(model[0])) * (bmax.x - bmin.x) * 1.7f;
                    const float d = glm::length(glm::vec3(model[2])) * (bmax.z - bmin.z) * 1.7f;
                    glm::mat4 sm = glm::translate(glm::mat4(1), foot + glm::vec3(0, 0.005f, 0)) *
                                   glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                                   glm::scale(glm::mat4(1), glm::vec3(w, d, 1));
                    shadows.push_back({quadMesh(), blobMaterial().get(), nullptr, sm, depthOf(sm), Shader::Unlit});
                }
            }
            for (TextMesh* t : world().live<TextMesh>()) {
                if (!t->enabled() || t->object().get<MeshRenderer>()) continue;
                const glm::mat4 model = modelOf(t->object());
                DrawItem it{t->glyphMesh(), t->ownMaterial(), atlasOf(t->currentFont()), model, depthOf(model),
                            Shader::Text};
                if (!it.mesh || it.mesh->indices.empty()) continue;
                addBacking(*t, model);
                transparent.push_back(it);
            }
            if (glyphs::generation() == glyphsAt) break;
        }
        number(transparent);
        std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.seq < b.seq;
        });
        if (gInstancing) groupTransparent(transparent, *cam, {static_cast<float>(width), static_cast<float>(height)});

        if (gInstancing) {
            sortOpaque(opaque);
            S.instances.clear();
            S.mergedVerts.clear();
            S.mergedIndices.clear();
            std::vector<Batch>&opaqueB = F.opaqueB, &shadowB = F.shadowB, &transparentB = F.transparentB;
            opaqueB.clear();
            shadowB.clear();
            transparentB.clear();
            batchRuns(opaque, opaqueB);
            batchRuns(shadows, shadowB);  // one look for every blob: a single draw
            batchRuns(transparent, transparentB);
            uploadInstances();
            uploadMerged();
            for (const Batch& b : opaqueB) drawBatch(b, viewProj, eye);
            // Text and fades blend over what is behind; writing depth would cut glyph corners.
            glDepthMask(GL_FALSE);
            for (const Batch& b : shadowB) drawBatch(b, viewProj, eye);
            for (const Batch& b : transparentB) drawBatch(b, viewProj, eye);
            glDepthMask(GL_TRUE);
            glDisable(GL_CULL_FACE);
        } else if (const MeshProgram& m = meshProgram(); m.id) {
            useProgram(m.id);
            glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniform3fv(m.lightDir, 1, glm::value_ptr(kLightDir));
            glUniform1i(m.tex, 0);
            for (auto& it : opaque) drawItem(it, eye);
            glDepthMask(GL_FALSE);
            for (auto& it : shadows) drawItem(it, eye);
            for (auto& it : transparent) drawItem(it, eye);
            glDepthMask(GL_TRUE);
        }
        drawParticles(viewProj, *cam);
    }
    drawScreenUi(width, height);
    glBindVertexArray(0);
}

}  // namespace pf::render::gl
