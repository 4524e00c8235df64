// A delayed projectile: the body it sits on is kicked along `direction` × `speed` after
// `startDelay` seconds of game time. It fires once when the level starts; FireProjectile fires
// again, each launch after its own delay.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_customimpulse : public pf::Behaviour {
public:
    glm::vec3 direction{0.0f, 0.0f, 0.3f};  // world axes; scaled by speed
    float speed = 0.0f;
    float startDelay = 0.0f;  // seconds of game time; slow motion stretches it

    void onStart() override;
    void FireProjectile();
    pf::Routine FP();
    // A launch is still waiting for its delay: the level is not at rest yet.
    bool launchPending() const { return !launch_.done(); }

    static void reflect(pf::TypeBuilder<js_customimpulse>& t);

private:
    pf::Routine launch_;
};
