// The renderer's GLSL. Each shader is one source written within GLSL ES 3.00; forProfile puts
// the preamble in front that makes it desktop GLSL 3.30 core (what the game compiles) or GLSL
// ES 3.00 with its precision qualifiers (what a GLES back end compiles). A test validates every
// program in both profiles with glslangValidator.
#pragma once
#include <string>
#include <vector>

namespace pf::render::shaders {

enum class Profile { Desktop, Es };
enum class Stage { Vertex, Fragment };

struct Source {
    std::string name;
    std::string vertex;
    std::string fragment;  // without the shading library, which forProfile adds
};

// The shading variants of the instanced program, by the defines that select them.
struct VariantDefines {
    const char* name;
    const char* defines;
};
inline constexpr VariantDefines kInstancedVariants[] = {
    {"instanced_lit", ""},
    {"instanced_lit_textured", "#define TEXTURED\n"},
    {"instanced_unlit", "#define UNLIT\n"},
    {"instanced_unlit_textured", "#define UNLIT\n#define TEXTURED\n"},
    {"instanced_grid", "#define GRID\n"},
    {"instanced_grid_textured", "#define GRID\n#define TEXTURED\n"},
};
inline constexpr int kInstancedVariantCount = sizeof kInstancedVariants / sizeof kInstancedVariants[0];

Source mesh();            // one mesh a draw, its matrices and colour as uniforms
Source quad();            // billboards and screen quads
Source instanced(int v);  // v indexes kInstancedVariants
std::vector<Source> all();

// The complete text of one stage for a profile.
std::string forProfile(Profile profile, Stage stage, const std::string& source);

}  // namespace pf::render::shaders
