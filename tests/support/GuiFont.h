// A Dear ImGui context holding the GUI's own font (DejaVu Sans Bold with the game's glyph
// ranges), for tests that measure text the way the game draws it; no window needed.
#pragma once
#include <gtest/gtest.h>

struct ImFont;
struct ImGuiContext;

namespace pf::test {

struct GuiFont {
    ImGuiContext* context = nullptr;
    ImFont* font = nullptr;  // nullptr when the font file is missing
};
GuiFont openGuiFont();
void closeGuiFont(GuiFont& f);

// A test fixture base (over ::testing::Test or TestWithParam) whose suite shares one such font.
template <class Base>
class WithGuiFont : public Base {
protected:
    static void SetUpTestSuite() {
        gui_ = openGuiFont();
        font_ = gui_.font;
        ASSERT_NE(font_, nullptr) << "DejaVu Sans Bold is missing";
    }
    static void TearDownTestSuite() {
        closeGuiFont(gui_);
        font_ = nullptr;
    }
    static inline GuiFont gui_;
    static inline ImFont* font_ = nullptr;
};

}  // namespace pf::test
