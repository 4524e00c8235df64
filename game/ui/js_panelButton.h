// A GUI button of a panel (tutorial, credits, exit, reset): drawn while its object is active,
// at a rectangle given in fractions of the screen, and bound in content to a component message
// such as "Tutorial1.CloseFirstTutorial" or "Exit.Quit".
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"

class js_panelButton : public pf::Behaviour {
public:
    std::string text;
    // x, y, width, height as fractions of the screen width and height, from the top-left.
    // The same in portrait; a zero width means "as in landscape". Font sizes, fractions of the
    // screen height, shrink in portrait by width / height so text keeps its size on the device.
    glm::vec4 portraitRect{0.0f};
    glm::vec4 rect{0.4f, 0.7f, 0.2f, 0.1f};
    // "Type.Message"; sent to the first component of Type on target, or anywhere in the scene
    // (persistent panels included) when target is empty.
    std::string message;
    pf::ObjRef target;
    pf::GuiStyle style;
    bool useSkinStyle = true;  // draw with the current skin's button style unless a style is given

    void onCreate() override;
    void onGui(pf::Gui& gui) override;
    // Delivers the bound message; false (logged) when no receiver exists.
    bool Press();

    static void reflect(pf::TypeBuilder<js_panelButton>& t);
};
