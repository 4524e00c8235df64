// A death zone holds the pieces inside it at their height: entering locks the body's height and
// rotation and fades its shadow in; leaving lifts the lock and fades the shadow out.
#pragma once
#include "platform/core/Registry.h"

class js_deathZone : public pf::Behaviour {
public:
    void onTriggerEnter(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;

    static void reflect(pf::TypeBuilder<js_deathZone>& t);
};
