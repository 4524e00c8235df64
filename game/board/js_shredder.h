// A shredder destroys every coloured piece that enters it, with an effect and a sound, and lowers
// the bomb counter's piece counts; a shredded white piece loses the level.
#pragma once
#include "platform/audio/Audio.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

class js_shredder : public pf::Behaviour {
public:
    pf::Asset<pf::Template> checkerWhiteBlastFX;
    pf::Asset<pf::Template> checkerBlastFX;
    pf::Asset<pf::AudioClip> checkerBlastSound;

    void onStart() override;
    void onTriggerEnter(pf::Collider& other) override;

    static void reflect(pf::TypeBuilder<js_shredder>& t);
};
