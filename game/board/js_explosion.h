// The explosion of a bomb checker, run by the "ExplodeObject" broadcast: the blast effects and
// the explosion force of a player's shot at its own position, without sound or bomb, and one
// black piece fewer on the bomb counter.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

class js_explosion : public pf::Behaviour {
public:
    pf::Asset<pf::Template> blastFX;
    pf::Asset<pf::Template> blastDecalFX;
    float radius = 2.0f;
    float power = 50.0f;

    void ExplodeObject();

    static void reflect(pf::TypeBuilder<js_explosion>& t);
};
