// How a surface is drawn: colour (its alpha blends when transparent), an optional texture and a
// shader. Materials are content (content/materials/*.json):
//   {"color": [r,g,b,a], "texture": "@blob", "shader": "lit" | "unlit" | "text" | "grid",
//    "transparent": false, "gridColor": [r,g,b,a], "gridWidth": 0.04}
// A material loaded by name is shared by every renderer that uses it; MeshRenderer::material()
// gives a renderer its own copy.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/core/Codec.h"
#include "platform/render/Texture.h"

namespace pf {

enum class Shader { Lit, Unlit, Text, Grid };

class Material {
public:
    std::string name;  // content name, or "<name> (own)" for a renderer's copy
    Color color{1.0f};
    Asset<Texture> texture;
    Shader shader = Shader::Lit;
    bool transparent = false;
    // Grid shader: lines at the integer world x and z.
    Color gridColor{0.0f, 0.0f, 0.0f, 0.35f};
    float gridWidth = 0.04f;

    // Named colour properties; "_Color" is `color`. Only a material that has the property can
    // report it (shadow fades ask before they fade).
    bool hasProperty(const std::string& property) const;
    Color getColor(const std::string& property = "_Color") const;
    void setColor(const std::string& property, const Color& c);
    void setColor(const Color& c) { color = c; }

    // Parses a material document; errors name the file and the key.
    static Result<std::shared_ptr<Material>> fromJson(const nlohmann::json& doc, const std::string& file);
    std::shared_ptr<Material> clone() const;

private:
    std::map<std::string, Color> extraColors_;
};

}  // namespace pf
