// The backdrop and body text of a panel: a GUI box with wrapped text, drawn while its object is
// active, at a rectangle given in fractions of the screen. Its texts go through the dictionary,
// then "<version>" becomes the app's version.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"

class js_panelBox : public pf::Behaviour {
public:
    std::string title;
    std::string text;
    // x, y, width, height as fractions of the screen width and height, from the top-left.
    // The same in portrait; a zero width means "as in landscape". Font sizes, fractions of the
    // screen height, shrink in portrait by width / height so text keeps its size on the device.
    glm::vec4 portraitRect{0.0f};
    glm::vec4 rect{0.15f, 0.15f, 0.7f, 0.7f};
    pf::GuiStyle style;
    pf::GuiStyle titleStyle;

    // Hides the panel (its own object); for close buttons of panels that no component owns.
    void Hide();
    // Puts `value` for every `placeholder` of the title and text (after their translation).
    void Replace(const std::string& placeholder, const std::string& value);

    void onCreate() override;
    void onGui(pf::Gui& gui) override;

    // The rectangle in pixels and the font scale for the current screen and orientation; the
    // panel buttons place themselves the same way.
    static pf::Rect Place(const glm::vec4& rect, const glm::vec4& portraitRect, int W, int H, bool landscape,
                          float* fontScale = nullptr);
    // What is left of a text rect beside a button that overlaps it: the largest of the parts above,
    // below, left and right of the button, `gap` pixels clear of it. Untouched when they do not meet.
    static pf::Rect GiveWay(const pf::Rect& text, const pf::Rect& button, float gap);

    static void reflect(pf::TypeBuilder<js_panelBox>& t);
};
