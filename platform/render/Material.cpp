/*
 * Reads materials from JSON and keeps those loaded by name in a cache, so asking twice for a name
 * yields the same shared object. The load hooks for materials, textures and fonts are filled in
 * during static initialisation, and the material hook goes from cache to file to fromJson().
 * Within a material, the name "_Color" is routed to the plain colour field and other names to a
 * map.
 */
#include "platform/render/Material.h"

#include <map>

#include "platform/core/Scene.h"
#include "platform/render/Assets.h"
#include "platform/render/Font.h"
#include "platform/render/Mesh.h"

namespace pf {

bool Material::hasProperty(const std::string& property) const {
    return property == "_Color" || extraColors_.count(property) > 0;
}

Color Material::getColor(const std::string& property) const {
    if (property == "_Color") return color;
    auto it = extraColors_.find(property);
    // A missing property reads as Color(0.0f), a value that a stored colour may also have;
    // hasProperty() tells the two apart.
    return it == extraColors_.end() ? Color(0.0f) : it->second;
}

// Setting a name that was not there creates it, so hasProperty() answers true for it from then on.
void Material::setColor(const std::string& property, const Color& c) {
    if (property == "_Color")
        color = c;
    else
        extraColors_[property] = c;
}

// The copy takes the extra colours along. It is not put in the cache, so a later load by name
// still gets the shared material.
std::shared_ptr<Material> Material::clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (own)";
    return m;
}

// Keys left out keep the defaults of Material. The first bad key ends the read with an error, so a
// half-filled material never reaches the caller.
Result<std::shared_ptr<Material>> Material::fromJson(const nlohmann::json& doc, const std::string& file) {
    if (!doc.is_object()) return Error{file + ": expected a material object {\"color\": [r,g,b,a], ...}"};
    auto m = std::make_shared<Material>();
    LoadContext ctx;
    ctx.file = file;
    for (auto& [key, v] : doc.items()) {
        const std::string at = file + ": " + quote(key) + ": ";
        if (key == "color" || key == "gridColor") {
            Status s = Codec<Color>::read(v, key == "color" ? m->color : m->gridColor, ctx);
            if (!s) return Error{at + s.error()};
        } else if (key == "texture") {
            if (!v.is_string()) return Error{at + "expected a texture name"};
            auto t = render::loadTexture(v.get<std::string>());
            if (!t) return Error{at + t.error()};
            m->texture = Asset<Texture>{v.get<std::string>(), t.value()};
        } else if (key == "shader") {
            static const std::map<std::string, Shader> kinds{
                {"lit", Shader::Lit}, {"unlit", Shader::Unlit}, {"text", Shader::Text}, {"grid", Shader::Grid}};
            // A value that isn't a string is treated like an unknown name: both end in the same
            // error, and get<std::string>() is not called on the wrong type.
            auto it = v.is_string() ? kinds.find(v.get<std::string>()) : kinds.end();
            if (it == kinds.end()) return Error{at + "expected \"lit\", \"unlit\", \"text\" or \"grid\""};
            m->shader = it->second;
        } else if (key == "transparent") {
            if (!v.is_boolean()) return Error{at + "expected true or false"};
            m->transparent = v.get<bool>();
        } else if (key == "gridWidth") {
            // The finiteFloat() test comes first, so the conversion to float only sees a value
            // that passed it. Zero is accepted.
            if (!finiteFloat(v) || v.get<float>() < 0.0f) return Error{at + "expected a line width from 0"};
            m->gridWidth = v.get<float>();
        } else if (key == "colors") {
            // Extra named colour properties: {"_TintColor": [..]}.
            if (!v.is_object()) return Error{at + "expected {\"_Name\": [r,g,b,a]}"};
            for (auto& [pn, pv] : v.items()) {
                Color c{1.0f};
                Status s = Codec<Color>::read(pv, c, ctx);
                if (!s) return Error{at + quote(pn) + ": " + s.error()};
                m->extraColors_[pn] = c;
            }
        } else {
            return Error{file + ": unknown key " + quote(key) +
                         " (expected color, texture, shader, transparent, gridColor, gridWidth, colors)"};
        }
    }
    return m;
}

namespace render {
namespace {
// Keyed by the name asked for, not by the resolved path: two names that lead to one file give two
// separate materials.
std::map<std::string, std::shared_ptr<Material>>& materials() {
    static std::map<std::string, std::shared_ptr<Material>> c;
    return c;
}
}  // namespace

// Drops only the cache's own references. A material still held elsewhere lives on, but the next
// load of its name makes a new object.
void clearMaterialCache() { materials().clear(); }

Result<std::shared_ptr<Font>> loadFont(const std::string& name);

void installAssetLoaders() {
    AssetLoader<Material>::kind = "material";
    AssetLoader<Material>::load = [](const std::string& name) -> Result<std::shared_ptr<Material>> {
        // Failures are not stored, so a name that failed is looked up again at the next request.
        if (auto it = materials().find(name); it != materials().end()) return it->second;
        const std::string path = content::resolve(name);
        if (path.empty()) return Error{"material " + quote(name) + ": no such file in the content folders"};
        auto doc = content::readJson(path);
        if (!doc) return Error{doc.error()};
        auto m = Material::fromJson(doc.value(), path);
        if (!m) return Error{m.error()};
        // Set before the material is cached, because fromJson() knows only the path and leaves the
        // name empty.
        m.value()->name = name;
        materials()[name] = m.value();
        return m.value();
    };
    AssetLoader<Texture>::kind = "texture";
    AssetLoader<Texture>::load = [](const std::string& name) { return loadTexture(name); };
    AssetLoader<Font>::kind = "font";
    AssetLoader<Font>::load = [](const std::string& name) { return loadFont(name); };
}

// Call this when content should be read afresh; objects that already hold an asset keep the old
// one.
void clearAssetCaches() {
    clearMaterialCache();
    clearTextureCache();
    clearMeshCache();
    clearFontCache();
}

namespace {
// Loaders are in place before any scene is read (scenes load before the facility's init).
const bool kLoaders = (installAssetLoaders(), true);
}  // namespace

}  // namespace render
}  // namespace pf
