#include "platform/render/GlDraw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ScreenImage.h"
#include "platform/render/ScreenText.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextMesh.h"

namespace pf::physics {
glm::mat4 renderMatrix(const Object& obj) __attribute__((weak));
}

namespace pf::render::gl {
namespace {

// Shaders stay within GLSL ES 3.00 so a GLES back end only swaps the version line.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uMode;  // 0 lit, 1 unlit, 2 text, 3 grid
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec4 uGridColor;
uniform float uGridWidth;
out vec4 fragColor;
void main() {
    vec4 base = uColor;
    if (uUseTex == 1) base *= texture(uTex, vUv);
    if (uMode == 1 || uMode == 2) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
    if (uMode == 3 && n.y > 0.5) {
        // Lines centred on the integer x and z, antialiased by their screen footprint.
        vec2 d = abs(fract(vWorld.xz + 0.5) - 0.5);
        vec2 aa = max(fwidth(vWorld.xz), vec2(1e-4));
        vec2 l = 1.0 - smoothstep(vec2(uGridWidth * 0.5), vec2(uGridWidth * 0.5) + aa, d);
        float line = max(l.x, l.y) * uGridColor.a;
        base.rgb = mix(base.rgb, uGridColor.rgb, line);
    }
    vec3 toLight = -normalize(uLightDir);
    float diff = max(dot(n, toLight), 0.0);
    vec3 h = normalize(toLight + normalize(uEye - vWorld));
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.35;
    vec3 c = base.rgb * (0.42 + 0.68 * diff) + vec3(spec);
    fragColor = vec4(c, base.a);
}
)";

// Billboards and screen quads: position, uv, colour per vertex.
const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, model, normalMat, color, tex, useTex, mode, lightDir, eye, gridColor, gridWidth;
};
struct QuadProgram {
    GLuint id = 0;
    GLint viewProj, tex;
};

struct QuadVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

struct State {
    MeshProgram mesh;
    QuadProgram quad;
    GLuint quadVao = 0, quadVbo = 0;
    std::vector<QuadVertex> quadVerts;
    std::vector<std::shared_ptr<Texture>> keep;  // textures made here (white)
} S;

Counters gCounters;

GLuint compile(GLenum type, const char* body) {
    const std::string src = std::string("#version 330 core\n") + body;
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

GLuint link(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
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
        log::error(std::string("render: shader program did not link: ") + buf);
        return 0;
    }
    return p;
}

const Texture& whiteTexture() {
    static std::shared_ptr<Texture> white;
    if (!white) {
        auto r = loadTexture("@white");
        white = r.value();
    }
    return *white;
}

void bindTexture(const Texture& t) {
    if (t.glId == 0) glGenTextures(1, &t.glId);
    glBindTexture(GL_TEXTURE_2D, t.glId);
    if (t.dirty) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.dirty = false;
    }
}

void upload(const Mesh& m) {
    if (!m.dirty) return;
    if (m.vao == 0) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    m.dirty = false;
}

// Meshes made per frame (text) are kept alive until their GPU buffers can be freed.
struct Transient {
    std::shared_ptr<const Mesh> mesh;
};

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    const Material* material;
    const Texture* texture;  // overrides the material's texture (font atlases)
    glm::mat4 model;
    float depth;
    Shader mode;
};

glm::mat4 modelOf(const Object& o) {
    // Interpolated poses where the physics facility is linked in; plain transforms otherwise.
    if (&physics::renderMatrix != nullptr) return physics::renderMatrix(o);
    return o.transform().worldMatrix();
}

void drawItem(const DrawItem& it, const glm::vec3& eye) {
    upload(*it.mesh);
    const Material& m = *it.material;
    glUniformMatrix4fv(S.mesh.model, 1, GL_FALSE, glm::value_ptr(it.model));
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
    glUniformMatrix3fv(S.mesh.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(S.mesh.color, 1, glm::value_ptr(m.color));
    glUniform1i(S.mesh.mode, static_cast<int>(it.mode));
    glUniform3fv(S.mesh.eye, 1, glm::value_ptr(eye));
    glUniform4fv(S.mesh.gridColor, 1, glm::value_ptr(m.gridColor));
    glUniform1f(S.mesh.gridWidth, m.gridWidth);
    const Texture* tex = it.texture ? it.texture : m.texture.get();
    glUniform1i(S.mesh.useTex, tex ? 1 : 0);
    bindTexture(tex ? *tex : whiteTexture());
    glBindVertexArray(it.mesh->vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(it.mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
    ++gCounters.drawCalls;
    gCounters.triangles += static_cast<int>(it.mesh->indices.size() / 3);
}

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

void flushQuads(const Texture& tex) {
    if (S.quadVerts.empty()) return;
    bindTexture(tex);
    glBindVertexArray(S.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, S.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(S.quadVerts.size() * sizeof(QuadVertex)),
                 S.quadVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(S.quadVerts.size()));
    ++gCounters.drawCalls;
    gCounters.triangles += static_cast<int>(S.quadVerts.size() / 3);
    S.quadVerts.clear();
}

std::shared_ptr<Material> blobMaterial() {
    static std::shared_ptr<Material> m;
    if (!m) {
        m = std::make_shared<Material>();
        m->name = "blob";
        m->shader = Shader::Unlit;
        m->transparent = true;
        auto t = loadTexture("@blob");
        m->texture = Asset<Texture>{"@blob", t.value()};
    }
    return m;
}

void drawParticles(const glm::mat4& viewProj, const Camera& cam) {
    const glm::quat r = cam.object().transform().rotation();
    const glm::vec3 right = r * glm::vec3(1, 0, 0), up = r * glm::vec3(0, 1, 0);
    glUseProgram(S.quad.id);
    glUniformMatrix4fv(S.quad.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glDepthMask(GL_FALSE);
    for (ParticleEffect* e : world().findAll<ParticleEffect>()) {
        if (!e->enabled() || e->particles().empty()) continue;
        for (const Particle& p : e->particles()) {
            const float t = p.age / p.lifetime;
            const glm::vec4 col = glm::mix(e->startColor, e->endColor, t);
            const glm::vec3 rx = right * p.size * 0.5f, uy = up * p.size * 0.5f;
            pushQuad(p.position - rx - uy, p.position + rx - uy, p.position + rx + uy, p.position - rx + uy, {0, 0},
                     {1, 1}, col);
        }
        if (e->additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const Texture* tex = e->texture.get();
        if (!tex) {
            static std::shared_ptr<Texture> spark = loadTexture("@spark").value();
            tex = spark.get();
        }
        flushQuads(*tex);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
}

void drawScreenUi(int width, int height) {
    glUseProgram(S.quad.id);
    const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    glUniformMatrix4fv(S.quad.viewProj, 1, GL_FALSE, glm::value_ptr(ortho));
    glDisable(GL_DEPTH_TEST);
    struct UiItem {
        float z;
        ScreenImage* image;
        ScreenText* text;
    };
    std::vector<UiItem> items;
    for (ScreenImage* i : world().findAll<ScreenImage>())
        if (i->enabled()) items.push_back({i->object().transform().position().z, i, nullptr});
    for (ScreenText* t : world().findAll<ScreenText>())
        if (t->enabled() && !t->text.empty()) items.push_back({t->object().transform().position().z, nullptr, t});
    // Larger depth first, so nearer labels cover farther ones.
    std::stable_sort(items.begin(), items.end(), [](const UiItem& a, const UiItem& b) { return a.z > b.z; });
    for (const UiItem& it : items) {
        if (it.image) {
            const glm::vec4 r = it.image->screenRect();
            pushQuad({r.x, r.y, 0}, {r.x + r.z, r.y, 0}, {r.x + r.z, r.y + r.w, 0}, {r.x, r.y + r.w, 0}, {0, 0}, {1, 1},
                     it.image->color);
            flushQuads(it.image->texture ? *it.image->texture.get() : whiteTexture());
            continue;
        }
        ScreenText& st = *it.text;
        Font* f = st.font ? st.font.get() : defaultFont().get();
        if (!f || !f->atlas) continue;
        TextAnchor a = TextAnchor::MiddleCenter;
        TextAlignment al = TextAlignment::Center;
        parseAnchor(st.anchor, a);
        parseAlignment(st.alignment, al);
        const TextLayout lay = layoutText(*f, st.text, st.fontSize, a, al);
        const glm::vec2 o = glm::round(st.screenPosition());
        for (const GlyphQuad& q : lay.quads)
            pushQuad({o.x + q.min.x, o.y + q.min.y, 0}, {o.x + q.max.x, o.y + q.min.y, 0},
                     {o.x + q.max.x, o.y + q.max.y, 0}, {o.x + q.min.x, o.y + q.max.y, 0}, q.uvMin, q.uvMax, st.color);
        flushQuads(*f->atlas);
    }
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

Counters& counters() { return gCounters; }

bool initResources() {
    S.mesh.id = link(kMeshVs, kMeshFs);
    S.quad.id = link(kQuadVs, kQuadFs);
    if (!S.mesh.id || !S.quad.id) return false;
    auto& m = S.mesh;
    m.viewProj = glGetUniformLocation(m.id, "uViewProj");
    m.model = glGetUniformLocation(m.id, "uModel");
    m.normalMat = glGetUniformLocation(m.id, "uNormalMat");
    m.color = glGetUniformLocation(m.id, "uColor");
    m.tex = glGetUniformLocation(m.id, "uTex");
    m.useTex = glGetUniformLocation(m.id, "uUseTex");
    m.mode = glGetUniformLocation(m.id, "uMode");
    m.lightDir = glGetUniformLocation(m.id, "uLightDir");
    m.eye = glGetUniformLocation(m.id, "uEye");
    m.gridColor = glGetUniformLocation(m.id, "uGridColor");
    m.gridWidth = glGetUniformLocation(m.id, "uGridWidth");
    S.quad.viewProj = glGetUniformLocation(S.quad.id, "uViewProj");
    S.quad.tex = glGetUniformLocation(S.quad.id, "uTex");
    glGenVertexArrays(1, &S.quadVao);
    glGenBuffers(1, &S.quadVbo);
    glBindVertexArray(S.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, S.quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    return true;
}

void releaseResources() {
    if (S.mesh.id) glDeleteProgram(S.mesh.id);
    if (S.quad.id) glDeleteProgram(S.quad.id);
    if (S.quadVbo) glDeleteBuffers(1, &S.quadVbo);
    if (S.quadVao) glDeleteVertexArrays(1, &S.quadVao);
    S = State{};
}

void drawFrame(int width, int height) {
    gCounters = {};
    glViewport(0, 0, width, height);
    Camera* cam = Camera::main();
    const Color bg = cam ? cam->backgroundColor : Color(0, 0, 0, 1);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Quads and text are seen from both sides; closed meshes need no culling at these counts.
    glDisable(GL_CULL_FACE);
    if (cam) {
        const glm::mat4 viewProj = cam->projectionMatrix() * cam->viewMatrix();
        const glm::mat4 view = cam->viewMatrix();
        const glm::vec3 eye = cam->object().transform().position();
        std::vector<DrawItem> opaque, shadows, transparent;
        auto depthOf = [&](const glm::mat4& model) { return -(view * model[3]).z; };
        for (MeshRenderer* r : world().findAll<MeshRenderer>()) {
            if (!r->enabled()) continue;
            const Object& o = r->object();
            const glm::mat4 model = modelOf(o);
            Material* mat = r->drawMaterial();
            TextMesh* tm = o.get<TextMesh>();
            DrawItem it{tm ? tm->glyphMesh() : r->mesh(), mat, nullptr, model, depthOf(model), mat->shader};
            if (!it.mesh || it.mesh->indices.empty()) continue;
            if (tm) {
                Font* f = tm->currentFont();
                it.texture = f && f->atlas ? f->atlas.get() : nullptr;
                if (it.mode == Shader::Lit || it.mode == Shader::Grid) it.mode = Shader::Text;
            }
            (mat->transparent || tm || mat->color.a < 0.999f ? transparent : opaque).push_back(it);
            if (r->castShadow) {
                // A soft blob flat under the foot of the mesh's bounds, a little wider than it.
                const glm::vec3 bmin = it.mesh->boundsMin, bmax = it.mesh->boundsMax;
                const glm::vec3 foot = glm::vec3(model * glm::vec4((bmin.x + bmax.x) * 0.5f, bmin.y, (bmin.z + bmax.z) * 0.5f, 1));
                const float w = glm::length(glm::vec3(model[0])) * (bmax.x - bmin.x) * 1.5f;
                const float d = glm::length(glm::vec3(model[2])) * (bmax.z - bmin.z) * 1.5f;
                glm::mat4 sm = glm::translate(glm::mat4(1), foot + glm::vec3(0, 0.005f, 0)) *
                               glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                               glm::scale(glm::mat4(1), glm::vec3(w, d, 1));
                static std::shared_ptr<const Mesh> quad = loadMesh("quad").value();
                shadows.push_back({quad, blobMaterial().get(), nullptr, sm, depthOf(sm), Shader::Unlit});
            }
        }
        for (TextMesh* t : world().findAll<TextMesh>()) {
            if (!t->enabled() || t->object().get<MeshRenderer>()) continue;
            const glm::mat4 model = modelOf(t->object());
            Font* f = t->currentFont();
            DrawItem it{t->glyphMesh(), t->ownMaterial(), f && f->atlas ? f->atlas.get() : nullptr, model,
                        depthOf(model), Shader::Text};
            if (it.mesh && !it.mesh->indices.empty()) transparent.push_back(it);
        }
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

        glUseProgram(S.mesh.id);
        glUniformMatrix4fv(S.mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
        glUniform3fv(S.mesh.lightDir, 1, glm::value_ptr(light));
        glUniform1i(S.mesh.tex, 0);
        glActiveTexture(GL_TEXTURE0);
        for (auto& it : opaque) drawItem(it, eye);
        glDepthMask(GL_FALSE);
        for (auto& it : shadows) drawItem(it, eye);
        glDepthMask(GL_TRUE);
        for (auto& it : transparent) {
            // Text and fades blend over what is behind; writing depth would cut glyph corners.
            glDepthMask(GL_FALSE);
            drawItem(it, eye);
            glDepthMask(GL_TRUE);
        }
        drawParticles(viewProj, *cam);
    }
    glUniform1i(S.quad.tex, 0);
    drawScreenUi(width, height);
    glBindVertexArray(0);
}

}  // namespace pf::render::gl
