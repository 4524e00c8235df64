// A bomb checker: a black piece that a strike by a black or white piece sets off. It trembles,
// trembles harder while "ExplodeObject" is broadcast below it, and vanishes 0.2 s later.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/physics/Physics.h"
#include "platform/time/Routine.h"

class js_checker_bomb : public pf::Behaviour {
public:
    pf::ObjRef bombShadow;
    pf::ObjRef bombMesh;
    glm::vec3 punchVector{0.25f, 0.0f, 0.25f};
    glm::vec3 punchVector2{0.75f, 0.0f, 0.75f};
    // The bomb has gone off: later strikes still shake it but never explode it again, so one
    // piece lowers the black count once.
    bool sw_Exploded = false;

    // A bomb placed from the template finds its own "mesh" and "shadow" children.
    void onCreate() override;
    void onContact(const pf::Contact& collision) override;
    // One routine per contact: small shake, 0.3 s, large shake and explosion, 0.2 s, gone.
    pf::Routine OCE(pf::Contact collision);

    static void reflect(pf::TypeBuilder<js_checker_bomb>& t);
};
