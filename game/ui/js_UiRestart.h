// The restart button in the bottom-right corner; the back key asks the exit panel to show.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"

class js_UiRestart : public pf::Behaviour {
public:
    std::vector<pf::GuiStyle> customGuiStyle;
    int customGuiStyleIndex = 0;
    std::string _textRestart = "Restart";  // the hover label (a text key)

    // (bttnH, bttnW) and the rectangle of "e" by orientation.
    static glm::vec2 ButtonSize(bool landscape, float W, float H);
    static pf::Rect ButtonRect(bool landscape, float W, float H);

    void onStart() override;
    void onUpdate() override;
    void onGui(pf::Gui& gui) override;
    static void reflect(pf::TypeBuilder<js_UiRestart>& t);

private:
    float bttnH = 0.0f;
    float bttnW = 0.0f;
};
