/*
 * Creates an ImGui context and builds its font atlas at 64 pixels. A null font reports a failed
 * load or build, and the context still has to be closed.
 */
#include "GuiFont.h"

#include <imgui.h>

#include "platform/gui/GuiFit.h"

namespace pf::test {

GuiFont openGuiFont() {
    GuiFont f;
    f.context = ImGui::CreateContext();
    f.font = ImGui::GetIO().Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 64.0f,
                                                      nullptr, guiGlyphRanges());
    if (f.font && !ImGui::GetIO().Fonts->Build()) f.font = nullptr;
    return f;
}

void closeGuiFont(GuiFont& f) {
    if (f.context) ImGui::DestroyContext(f.context);
    f = GuiFont{};
}

}  // namespace pf::test
