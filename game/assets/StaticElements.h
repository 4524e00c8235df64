// The assets that several level components share for the whole run: the bomb counter's font and
// material, the white-piece shred effect and the aim indicator. The first copy survives scene
// loads; a copy that arrives with a later scene removes its own object.
#pragma once
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"

class StaticElements : public pf::Behaviour {
public:
    static inline pf::Ref<StaticElements> instance;

    pf::Asset<pf::Font> BombFont;
    pf::Asset<pf::Material> FontMaterial;
    pf::Asset<pf::Template> WhiteObjectFX;
    pf::Asset<pf::Template> MildRepeatingExplosion;

    void onCreate() override { Init(); }
    static void reflect(pf::TypeBuilder<StaticElements>& t);

private:
    void Init();
};
