// Writes the number of the level being played (scene index + 1) into its object's 3D text.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Registry.h"

class js_LevelName : public pf::Behaviour {
public:
    void onStart() override;
    static void reflect(pf::TypeBuilder<js_LevelName>& t);
};
