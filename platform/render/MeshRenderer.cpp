/*
 * Decides which mesh and which material an object is drawn with. A mesh set directly wins over the
 * shape, and an own material wins over the shared one. The scene's colour is applied lazily, at
 * the first request for a material, and replacing the material first cancels it.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Object.h"
#include "platform/log/Log.h"

namespace pf {

PF_REGISTER(MeshRenderer);

namespace {
const bool kMeshKey = [] {
    Registry::get().addObjectKey("mesh", "MeshRenderer");
    AssetLoader<Mesh>::kind = "mesh shape";
    AssetLoader<Mesh>::load = [](const std::string& n) { return render::loadMesh(n); };
    return true;
}();

std::shared_ptr<Material> plainMaterial() {
    auto m = std::make_shared<Material>();
    m->name = "default";
    return m;
}
}  // namespace

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("shape", &MeshRenderer::shape)
        .field("material", &MeshRenderer::sharedMaterialAsset)
        .field("color", &MeshRenderer::color)
        .field("castShadow", &MeshRenderer::castShadow);
}

// The flag is set before material() is called, because material() calls back into this function
// and would otherwise recurse without end.
void MeshRenderer::applyContentColor() {
    if (colorApplied_) return;
    colorApplied_ = true;
    if (color.r < 0.0f) return;
    material()->color = color;
}

Material* MeshRenderer::sharedMaterial() {
    applyContentColor();
    if (sharedMaterialAsset) return sharedMaterialAsset.get();
    // No material given: the renderer's own plain one stands in as its shared material.
    if (!fallback_) fallback_ = plainMaterial();
    return fallback_.get();
}

Material* MeshRenderer::material() {
    applyContentColor();
    if (!own_) {
        if (sharedMaterialAsset)
            own_ = sharedMaterialAsset->clone();
        else {
            if (!fallback_) fallback_ = plainMaterial();
            // With no shared asset there is nothing to protect by copying, so sharedMaterial() and
            // material() return the same object.
            own_ = fallback_;
        }
    }
    return own_.get();
}

// Passing null removes the own material, and drawing goes back to the shared one.
void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
    colorApplied_ = true;
    own_ = std::move(m);
}

void MeshRenderer::setSharedMaterial(const Asset<Material>& m) {
    colorApplied_ = true;
    sharedMaterialAsset = m;
    // Without this the old own copy would go on hiding the new shared material.
    own_.reset();
}

Material* MeshRenderer::drawMaterial() {
    applyContentColor();
    if (own_) return own_.get();
    return sharedMaterial();
}

bool MeshRenderer::setShape(const std::string& shapeOrFile) {
    auto r = Asset<Mesh>::byName(shapeOrFile);
    if (!r) {
        log::error(object().path() + " / MeshRenderer: " + r.error());
        return false;
    }
    shape = r.value();
    // mesh() prefers mesh_, so it must go for the new shape to show. After a failed lookup both
    // stay as they were.
    mesh_.reset();
    return true;
}

std::shared_ptr<const Mesh> MeshRenderer::mesh() {
    if (mesh_) return mesh_;
    if (shape) return shape.ptr;
    auto r = render::loadMesh("box");
    return r ? r.value() : nullptr;
}

void MeshRenderer::onActivation(bool) {}

}  // namespace pf
