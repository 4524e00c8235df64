// An arrow is a trigger volume that catches the coloured pieces entering it: it stops them dead
// (their spin is kept) and pushes them along its facing for one physics step.
#pragma once
#include "platform/core/Registry.h"

class Arrow : public pf::Behaviour {
public:
    void onTriggerEnter(pf::Collider& other) override;

    static void reflect(pf::TypeBuilder<Arrow>& t);

private:
    // Strength of the push along the arrow's forward axis; set in the scene. 0 only stops.
    float _power = 0.0f;
};
