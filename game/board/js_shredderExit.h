// A shredder exit destroys every coloured piece that leaves its volume (a fenced safe area), with
// one effect for both colours; a white piece lost this way loses the level.
#pragma once
#include "platform/audio/Audio.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

class js_shredderExit : public pf::Behaviour {
public:
    pf::Asset<pf::Template> checkerBlastFX;
    pf::Asset<pf::AudioClip> checkerBlastSound;

    void onTriggerExit(pf::Collider& other) override;

    static void reflect(pf::TypeBuilder<js_shredderExit>& t);
};
