// Draws its object with a mesh and a material. Scene key "mesh":
//   {"shape": "box" | "cylinder" | "quad" | "sphere" | "<file>.obj", "material": "materials/x.json",
//    "color": [r,g,b,a], "castShadow": false}
// "color" without "material" gives the renderer a lit material of its own in that colour; with a
// material it gives an own copy of that material in that colour.
// sharedMaterial() is the material as loaded: changing it changes every renderer that shares it.
// material() makes an own copy on first access, so only this object changes from then on.
#pragma once
#include <memory>
#include <string>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace pf {

class MeshRenderer : public Component {
public:
    Asset<Mesh> shape;                    // scene field "shape"; none = box
    Asset<Material> sharedMaterialAsset;  // scene field "material"
    Color color{-1.0f};                   // scene field "color"; negative = not given
    // A soft blob drawn flat at the foot of the object's bounds.
    bool castShadow = false;

    Material* sharedMaterial();
    Material* material();
    void setMaterial(std::shared_ptr<Material> m);
    void setSharedMaterial(const Asset<Material>& m);
    bool hasOwnMaterial() const { return own_ != nullptr; }

    // The mesh drawn; TextMesh replaces it with its glyph quads.
    std::shared_ptr<const Mesh> mesh();
    void setMesh(std::shared_ptr<const Mesh> m) { mesh_ = std::move(m); }
    // "box", "cylinder", "quad", "sphere" or an .obj content name; false (and logged) if unknown.
    bool setShape(const std::string& shapeOrFile);

    // Material used for drawing: the own copy if there is one, else the shared one.
    Material* drawMaterial();

    void onActivation(bool active) override;
    static void reflect(TypeBuilder<MeshRenderer>& t);

private:
    void applyContentColor();
    std::shared_ptr<Material> own_;
    std::shared_ptr<Material> fallback_;
    std::shared_ptr<const Mesh> mesh_;
    bool colorApplied_ = false;
};

}  // namespace pf
