// The pause menu on "_Varnholt/PauseMenu": while open (child 1 active) it draws the red
// "Reset Progress" button and the "Credits" button; child 0's 3D text shows version and year.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"

class js_PauseMenu : public pf::Behaviour {
public:
    static inline pf::Ref<js_PauseMenu> instance;

    // Fills "<year>" (the part after the first ".") and "<version>" in child 0's 3D text.
    void SetVersionAndYear(const std::string& version);
    // Button rectangles for a screen of W x H pixels (integer divisions where the layout has them).
    struct Layout {
        pf::Rect reset;
        pf::Rect credits;
    };
    static Layout LayoutFor(bool landscape, int W, int H);

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onGui(pf::Gui& gui) override;

    static void reflect(pf::TypeBuilder<js_PauseMenu>& t);

private:
    std::string _textResetProgress = "Reset Progress";
    std::string _textCredits = "Credits";
};
