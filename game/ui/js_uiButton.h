// A 60 × 60 restart button drawn where a scene object stood on the screen when the level began.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"

class js_uiButton : public pf::Behaviour {
public:
    pf::GuiStyle customGuiStyle;
    pf::ObjRef Anchor_Position;
    glm::vec3 viewPos{0.0f};

    void onStart() override;
    void onGui(pf::Gui& gui) override;
    static void reflect(pf::TypeBuilder<js_uiButton>& t);
};
