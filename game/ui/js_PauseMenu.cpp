/*
 * Draws the pause menu's two buttons and completes its version text. The labels are translated at
 * creation and the text is filled at start; after that onGui does the work, but only while child 1
 * is active, which js_LevelRestart::DPM controls by switching the menu's children. It borrows the
 * skin of js_uiSliding for its buttons, and passes presses on to the reset dialog and the credits
 * panel through their instances.
 */
#include "game/ui/js_PauseMenu.h"

#include <algorithm>

#include "game/display/ScreenOrientationMy.h"
#include "game/levels/ResetProgress.h"
#include "game/levels/js_uiSliding.h"
#include "game/localisation/TextResolver.h"
#include "game/ui/Credits.h"
#include "game/ui/js_LevelRestart.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_PauseMenu);

void js_PauseMenu::reflect(pf::TypeBuilder<js_PauseMenu>& t) {
    t.field("_textResetProgress", &js_PauseMenu::_textResetProgress).field("_textCredits", &js_PauseMenu::_textCredits);
    t.staticField("instance", &js_PauseMenu::instance);
}

namespace {
// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}
}  // namespace

void js_PauseMenu::onCreate() {
    instance = pf::Ref<js_PauseMenu>(this);
    // The translation overwrites the key, so onGui can draw the fields as they are.
    _textResetProgress = TextResolver::Translate(_textResetProgress);
    _textCredits = TextResolver::Translate(_textCredits);
}

void js_PauseMenu::onStart() {
    // The shift is added to the current position, so running this twice would move the menu twice.
    object().transform().setPosition(object().transform().position() + glm::vec3(0.0f, 0.0f, 1.5f));
    SetVersionAndYear(pf::Engine::get().version());
}

// In real time: the menu opens over a board whose clock it holds.
void js_PauseMenu::onEnable() { pf::tween::punchScale(object(), {0.15f, 0.0f, 0.15f}, 1.0f, {.unscaled = true}); }

// The placeholders are used up by the first successful call; a later call with another version
// finds nothing to replace. A version without a dot leaves the text untouched.
void js_PauseMenu::SetVersionAndYear(const std::string& version) {
    const std::size_t dot = version.find('.');
    if (dot == std::string::npos) return;
    const std::size_t next = version.find('.', dot + 1);
    // "1.23.4" gives "23", and so does "1.23", where the missing second dot means the rest of the
    // string is taken.
    const std::string year = version.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    pf::Object* child = object().child(0);
    pf::TextMesh* text = child ? child->get<pf::TextMesh>() : nullptr;
    if (!text) return;
    std::string s = text->getText();
    replaceAll(s, "<year>", year);
    replaceAll(s, "<version>", version);
    text->setText(s);
}

js_PauseMenu::Layout js_PauseMenu::LayoutFor(bool landscape, int W, int H) {
    const float w = static_cast<float>(W);
    const float fh = static_cast<float>(H);
    if (landscape) {
        // At 1920 x 1080 the height is 86.4, with the reset button at x 480, y 950.4 and 960 wide.
        // The integer halves matter on odd sizes: a width of 1023 gives x 511 - 255 = 256.
        const float h = 0.08f * fh;
        return {{static_cast<float>(W / 2 - W / 4), fh - 1.5f * h, static_cast<float>(W / 2), h},
                {10.0f, 10.0f, w / 4.5f, h}};
    }
    const float h = 0.125f * w;
    // Above the HUD row, which stays drawn under the open menu: at 2.8 heights up the button's
    // lower edge would run into the row's buttons.
    const float rowTop = js_LevelRestart::RowRect(0, w, fh).y;
    // The smaller y is the higher position. At 1080 x 1920 it is the smaller of 1542 and 1673.76 -
    // 21.6 - 135 = 1517.16, so the HUD row decides.
    const float y = std::min(fh - 2.8f * h, rowTop - js_LevelRestart::kRowGap * w - h);
    return {{0.0f, y, w, h}, {0.0f, 0.0f, w, h}};
}

void js_PauseMenu::onGui(pf::Gui& gui) {
    pf::Object* open = object().child(1);
    if (!open || !open->activeSelf()) return;
    const pf::Asset<pf::Skin> previous = gui.skin();
    js_uiSliding* sliding = js_uiSliding::instance.get();
    if (sliding && sliding->customSkinIndex >= 0 &&
        sliding->customSkinIndex < static_cast<int>(sliding->customSkin.size()))
        gui.setSkin(sliding->customSkin[sliding->customSkinIndex]);
    const bool haveSkin = static_cast<bool>(gui.skin());
    pf::Color C{0, 0, 0, 1};
    if (haveSkin) C = gui.skin()->button().normal.textColor;

    const Layout layout = LayoutFor(ScreenOrientationMy::IsLandscape(), gui.screenWidth(), gui.screenHeight());
    // The red is written into the shared button style, so it is taken back before the credits
    // button is drawn.
    if (haveSkin) gui.skin()->button().normal.textColor = {1.0f, 0.0f, 0.0f, 1.0f};
    const bool reset = gui.button(layout.reset, _textResetProgress);
    if (haveSkin) gui.skin()->button().normal.textColor = C;
    const bool credits = gui.button(layout.credits, _textCredits);
    // Stays on the skin for the rest of the run: every later button drawn with it has none.
    if (haveSkin) gui.skin()->button().normal.background.clear();
    gui.setSkin(previous);

    // Presses are acted on only after the previous skin is back in place.
    if (reset)
        if (ResetProgress* r = ResetProgress::instance.get()) r->ShowDialog();
    if (credits)
        if (Credits* c = Credits::instance.get()) c->ShowCredits();
}
