// Kicks the body it sits on once when the level starts (a piece that is already moving), and
// again whenever content calls AddImpulse.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Registry.h"

class js_AddImpulse : public pf::Behaviour {
public:
    glm::vec3 power{0.0f};  // the kick in world axes, as an impulse: Δv = power / mass

    void onStart() override;
    void AddImpulse();

    static void reflect(pf::TypeBuilder<js_AddImpulse>& t);
};
