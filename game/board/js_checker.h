// A checker piece: crash sound and scale punch when it strikes another piece, an optional pop-in
// punch at the start of the level and an optional start-of-level death protection, during which
// the piece carries "Checker_deathProtect" instead of its colour tag.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_checker : public pf::Behaviour {
public:
    pf::Asset<pf::AudioClip> crashSound;
    pf::ObjRef goMesh;
    pf::ObjRef goShadow;
    glm::vec3 punchVector{0.15f, 0.0f, 0.15f};
    bool skipStartPunch = true;
    float deathProtection = 0.0f;

    void onStart() override;
    void onContact(const pf::Contact& contact) override;
    void FixParticle();

    static void reflect(pf::TypeBuilder<js_checker>& t);

private:
    pf::Routine startCorutine();
};
