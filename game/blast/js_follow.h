// Keeps its object at the position of `target` every frame (rotation and scale stay its own);
// with no target, or once the target is gone, the object stays where it is.
#pragma once
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class js_follow : public pf::Behaviour {
public:
    pf::ObjRef target;

    void onUpdate() override;

    static void reflect(pf::TypeBuilder<js_follow>& t);
};
