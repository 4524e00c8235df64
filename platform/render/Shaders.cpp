/*
 * Holds the GLSL text of the mesh, quad and instanced programs and assembles it for a profile. The
 * source functions return raw stages without a version line, and the lit fragment stages call
 * functions they do not define. forProfile must therefore process each stage before it can
 * compile, adding the preamble and, for fragments, the shading library. Instanced variants differ
 * only by the #define lines in front of their fragment source, which is where forProfile looks for
 * them.
 */
#include "platform/render/Shaders.h"

namespace pf::render::shaders {
namespace {

// Shared by both mesh programs, so one-at-a-time and instanced drawing light a surface alike.
const char* kShadingLib = R"(
// Lines centred on the integer x and z, antialiased by their screen footprint aa.
float gridLine(vec2 xz, vec2 aa, float width) {
    vec2 d = abs(fract(xz + 0.5) - 0.5);
    vec2 l = 1.0 - smoothstep(vec2(width * 0.5), vec2(width * 0.5) + aa, d);
    return max(l.x, l.y);
}
// Ambient and diffuse light with a white highlight.
vec3 shade(vec3 albedo, vec3 n, vec3 toLight, vec3 toEye) {
    float diff = max(dot(n, toLight), 0.0);
    vec3 h = normalize(toLight + toEye);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.35;
    return albedo * (0.42 + 0.68 * diff) + vec3(spec);
}
)";

// Normals have their own matrix because under uneven scale the model matrix would tilt them off
// the surface. They are not normalized here; the fragment stage does that after interpolation.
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

// Modes 1 and 2 return before the lighting, so the light, eye and grid uniforms have no effect on
// them. uLightDir is the direction the light travels and is negated for shade. Mode 3 draws lines
// only where the normal's y is above 0.5, which means surfaces tilted less than 60 degrees from
// level; elsewhere it looks like mode 0. The 1e-4 floor keeps the two smoothstep edges apart when
// the footprint is zero.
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
        vec2 aa = max(fwidth(vWorld.xz), vec2(1e-4));
        base.rgb = mix(base.rgb, uGridColor.rgb, gridLine(vWorld.xz, aa, uGridWidth) * uGridColor.a);
    }
    fragColor = vec4(shade(base.rgb, n, -normalize(uLightDir), normalize(uEye - vWorld)), base.a);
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

// There is no switch for untextured quads: the vertex colour is always multiplied by a sample, so
// a plain colour needs a white texture bound.
const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Instanced meshes: the model matrix, normal matrix and colour come per instance, so renderers
// that share a mesh, shader and texture go out in one draw. One program per shading variant
// (defines below) keeps the fragment work to what the surface needs; llvmpipe pays for every
// instruction on every pixel.
const char* kInstVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 w = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUv = aUv;
    vColor = iColor;
    gl_Position = uViewProj * w;
}
)";

// uToLight must arrive normalized and pointing towards the light, the opposite of uLightDir in
// kMeshFs, because it goes to shade as it is. In the UNLIT variants the light, eye and grid
// uniforms are unused, so a driver may drop them and report location -1.
const char* kInstFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec3 uToLight;
uniform vec3 uEye;
uniform vec4 uGridColor;
uniform float uGridWidth;
out vec4 fragColor;
void main() {
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTex, vUv);
#endif
#ifdef UNLIT
    fragColor = base;
#else
    vec3 n = normalize(vNormal);
#ifdef GRID
    // The footprint is taken outside the branch: derivatives need every pixel of the quad.
    vec2 aa = max(fwidth(vWorld.xz), vec2(1e-4));
    if (n.y > 0.5) base.rgb = mix(base.rgb, uGridColor.rgb, gridLine(vWorld.xz, aa, uGridWidth) * uGridColor.a);
#endif
    fragColor = vec4(shade(base.rgb, n, uToLight, normalize(uEye - vWorld)), base.a);
#endif
}
)";

}  // namespace

Source mesh() { return {"mesh", kMeshVs, kMeshFs}; }
Source quad() { return {"quad", kQuadVs, kQuadFs}; }
// The index goes straight into the table, so it must be from 0 to kInstancedVariantCount - 1.
// Variant 3, for example, puts the UNLIT and TEXTURED defines in front of kInstFs.
Source instanced(int variant) {
    return {kInstancedVariants[variant].name, kInstVs, std::string(kInstancedVariants[variant].defines) + kInstFs};
}

// Instanced variant v ends up at index v + 2, after mesh and quad.
std::vector<Source> all() {
    std::vector<Source> out = {mesh(), quad()};
    for (int v = 0; v < kInstancedVariantCount; ++v) out.push_back(instanced(v));
    return out;
}

std::string forProfile(Profile profile, Stage stage, const std::string& source) {
    // GLSL wants the version directive first, so the sources must not carry one. ES fragment
    // shaders have no default float precision, hence the extra lines.
    std::string out = profile == Profile::Desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    // The shading library goes after the defines of a variant, before the shader's main.
    if (stage == Stage::Fragment) {
        // Moves body past the leading defines: with "#define UNLIT\n" it goes from 0 to 14, where
        // the newline that opens kInstFs ends the loop. Each define line must end in a newline,
        // since otherwise find returns npos, adding 1 wraps to 0 and the loop never ends.
        std::size_t body = 0;
        while (source.compare(body, 8, "#define ") == 0) body = source.find('\n', body) + 1;
        return out + source.substr(0, body) + kShadingLib + source.substr(body);
    }
    return out + source;
}

}  // namespace pf::render::shaders
