// Asset caches of the render facility (textures, materials, meshes, fonts). Each run starts
// from fresh caches, so a shared material recoloured in one run is back to its file in the next.
#pragma once

namespace pf::render {

void installAssetLoaders();
void clearAssetCaches();
void clearTextureCache();
void clearMaterialCache();
void clearMeshCache();
void clearFontCache();

}  // namespace pf::render
