// Shared by the sequence, panel and tutorial tests: a headless world whose content roots also
// hold the generated sounds and fonts, so the real level templates load.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "tests/support/TestWorld.h"

namespace pf::test {

class SequenceWorld : public TestWorld {
protected:
    // Loads build index `index` of the given build list.
    void loadLevel(const std::vector<std::string>& build, int index) {
        SceneManager::get().setBuildList(build);
        Status s = SceneManager::get().loadNow(index);
        ASSERT_TRUE(s) << s.error();
    }
    // Texts of the widgets of the last GUI pass, of one kind ("" = every kind).
    static std::vector<std::string> widgetTexts(const std::string& kind = "") {
        std::vector<std::string> out;
        for (const auto& w : gui().widgets())
            if (kind.empty() || w.kind == kind) out.push_back(w.text);
        return out;
    }
    static const GuiWidget* widget(const std::string& text) {
        for (const auto& w : gui().widgets())
            if (w.text == text) return &w;
        return nullptr;
    }
    // Presses the GUI button with that text, as the script action "click" does. A button that
    // the last GUI pass did not draw (another language, a closed panel) fails the test here.
    void click(const std::string& text) {
        EXPECT_NE(widget(text), nullptr) << "no button \"" << text << "\" to click";
        gui().scriptClick(text);
        frames(2);
    }
    static Object* find(const std::string& path) { return world().findPath(path, true); }
};

}  // namespace pf::test
