// Level selector strip and saved progress.
#include "game/levels/js_uiSliding.h"

#include <algorithm>
#include <string>

#include "game/display/ScreenOrientationMy.h"
#include "game/levels/Stars.h"
#include "game/localisation/TextResolver.h"
#include "game/ui/HudIcons.h"
#include "game/ui/js_UiRestart.h"
#include "game/ui/js_colorPalette.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/display/Display.h"
#include "platform/render/TextMesh.h"
#include "platform/settings/Settings.h"
#include "platform/tween/Tween.h"

namespace {
constexpr pf::Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr pf::Color kYellow{1.0f, 0.9215686f, 0.01568628f, 1.0f};
constexpr pf::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr pf::Color kGray{0.5f, 0.5f, 0.5f, 1.0f};

// Kept as integers; a string stored under one is dropped with a line, never read as 0.
const bool kKeys = pf::Settings::declare("LevelProgress", pf::Settings::Kind::Int) &&
                   pf::Settings::declare("FirstPreview", pf::Settings::Kind::Int) &&
                   pf::Settings::declare("SecondPreview", pf::Settings::Kind::Int);

bool landscapeNow() { return ScreenOrientationMy::ScreenOrientation() == pf::ScreenOrientation::LandscapeLeft; }
}  // namespace

// Rows are tried from top to bottom and the first match wins. With 30 levels, progress 4 and scene
// 2 loaded, labels 1, 2 and 4 keep the skin colour, 3 is blue, 5 is gray, 6 and 7 are green or
// gray by their preview flags, and 8 to 30 show X.
js_uiSliding::LevelButton js_uiSliding::LevelButtonFor(int label, int levelCount, int progress, int loadedScene,
                                                        bool firstPreview, bool secondPreview) {
    const int s = label - 1;
    const int P = progress;
    const int c = loadedScene;
    const std::string L = std::to_string(label);
    // Covers the slots past the last level on the final page; -1 keeps a press there from loading
    // a scene that does not exist.
    if (label > levelCount) return {"", ButtonColour::Skin, -1};
    if (s < P && s != c) return {L, ButtonColour::Skin, s};
    if (s < P && s == c) return {L, ButtonColour::Blue, s};
    // Stands before the yellow row, so a scene three or more past the progress shows X even while
    // it is the loaded one.
    if (s - P > 2) return {"X", ButtonColour::Skin, -1};
    if (s == c && s == P) return {L, ButtonColour::Blue, s};
    if (s == c && s > P) return {L, ButtonColour::Yellow, s};
    if ((s == P + 1 && firstPreview) || (s == P + 2 && secondPreview)) return {L, ButtonColour::Green, s};
    return {L, ButtonColour::Gray, s};
}

pf::Color js_uiSliding::ColourOf(ButtonColour c, const pf::Color& skin) {
    switch (c) {
        case ButtonColour::Blue: return kBlue;
        case ButtonColour::Yellow: return kYellow;
        case ButtonColour::Green: return kGreen;
        case ButtonColour::Gray: return kGray;
        case ButtonColour::Skin: break;
    }
    return skin;
}

// Labels below 5 give 1, others the multiple of five at or below them: 3 gives 1, 5 gives 5, 12
// gives 12 - 2 = 10.
int js_uiSliding::PageStart(int a) {
    if (a % 5 == 0) return a;
    if (a > 5) return a - a % 5;
    return 1;
}

// Index 5 needs its own case because 5 - 5 would be 0 and labels start at 1. From 10 the steps are
// 5 and then 1.
int js_uiSliding::PreviousPage(int index) {
    if (index < 5) return index;
    return index == 5 ? 1 : index - 5;
}

// With 20 levels, 15 still moves to 20 because 15 < 16, while 16 stays, since its page already
// ends at 20.
int js_uiSliding::NextPage(int index, int count) { return index < count - 4 ? index + 5 : index; }

glm::vec2 js_uiSliding::ButtonSize(bool landscape, float W, float H) {
    if (landscape) return {0.09f * H, 0.12f * W};
    return {0.115f * W, 0.075f * H};
}

// Slots run down the right edge in landscape and along a row in portrait, so h is the size along
// the strip in both. On a 1000 by 500 screen h is 45 and w is 120, which puts slot 2 at x = 1000 -
// 144 = 856 and y = 2 * 45 + 10 = 100.
pf::Rect js_uiSliding::SlotRect(float k, bool landscape, float W, float H) {
    const glm::vec2 size = ButtonSize(landscape, W, H);
    const float h = size.x, w = size.y;
    if (landscape) return {W - 1.2f * w, k * h + 10.0f, w, h};
    return {k * h + 10.0f, w + 10.0f, h, w};
}

// The count itself is valid and means that every scene is cleared. With 30 scenes, -3 becomes 0
// and 45 becomes 30, while 30 passes unchanged and unlogged.
int js_uiSliding::ClampedProgress(int stored, int sceneCount) {
    if (stored >= 0 && stored <= sceneCount) return stored;
    const int clamped = stored < 0 ? 0 : sceneCount;
    pf::log::info("LevelProgress " + std::to_string(stored) + " is outside 0 to " + std::to_string(sceneCount) +
                  ": using " + std::to_string(clamped));
    return clamped;
}

// Works on a copy and leaves storing to the caller. Clearing a scene below the progress changes
// nothing; clearing one or two ahead only raises its flag.
js_uiSliding::Progress js_uiSliding::AfterClear(Progress p, int cleared, int sceneCount) {
    if (cleared == p.level + 1) p.first = true;
    if (cleared == p.level + 2) p.second = true;
    if (cleared != p.level) return p;
    auto clearedAhead = [&p](int s) { return (p.first && s == p.level + 1) || (p.second && s == p.level + 2); };
    // From progress 4 with first set, clearing 4 skips 5 as cleared ahead and stops at 6. With
    // only second set it stops at 5, and scene 6, now one ahead, passes from the second flag to
    // the first.
    int next = cleared + 1;
    while (next < sceneCount && clearedAhead(next)) ++next;
    // Both flags are still judged against the old p, and the bounds keep them from naming a scene
    // past the last.
    return {std::min(next, sceneCount), next + 1 < sceneCount && clearedAhead(next + 1),
            next + 2 < sceneCount && clearedAhead(next + 2)};
}

void js_uiSliding::onCreate() {
    auto& settings = pf::Settings::get();
    if (!settings.has("FirstPreview")) settings.setInt("FirstPreview", 0);
    if (!settings.has("SecondPreview")) settings.setInt("SecondPreview", 0);
    FirstPreview = settings.getInt("FirstPreview") == 1;
    SecondPreview = settings.getInt("SecondPreview") == 1;

    auto& scenes = pf::SceneManager::get();
    // The static value outlives a scene change, so a nonzero one is carried on instead of being
    // read back.
    if (LevelProgress == 0 && settings.has("LevelProgress")) {
        const int stored = settings.getInt("LevelProgress");
        LevelProgress = ClampedProgress(stored, scenes.sceneCount());
        // A damaged value is mended in the store too, so it is reported once.
        if (LevelProgress != stored) settings.setInt("LevelProgress", LevelProgress);
        storedProgress_ = LevelProgress;
        // Progress equal to the scene count means all levels are cleared and names no scene to
        // jump to.
        if (LevelProgress > 0 && LevelProgress < scenes.sceneCount()) scenes.loadScene(LevelProgress);
    }
    // Still -1 when the restore above was skipped. The stored value, or 0 without one, gives
    // StoreMovedProgress something to compare with.
    if (storedProgress_ < 0) storedProgress_ = settings.getInt("LevelProgress", 0);

    bttnH = 0.09f * static_cast<float>(pf::Screen::height());
    bttnW = 0.12f * static_cast<float>(pf::Screen::width());

    if (js_uiSliding* other = instance.get(); other && other != this) {
        pf::world().destroy(object());
        return;
    }
    instance = this;
    object().setName("SlidingMenu");
}

void js_uiSliding::onStart() {
    // A copy that lost to the registered selector is on its way out.
    if (object().destroying()) return;
    if (pf::Object* p = colorPalette.get())
        if (auto* palette = p->get<js_colorPalette>()) customSkinIndex = palette->ActivePaletteIndex;
    auto& scenes = pf::SceneManager::get();
    levelCount = scenes.sceneCount();
    const int a = scenes.activeIndex() + 1;
    currentLevel = a;
    // Opens the strip on the page of the loaded level: scene 11 has label 12, so the first button
    // is 10.
    sliderIndex = PageStart(a);
    if (!insnance) instance = this;
    _textRandomLevel = TextResolver::Translate(_textRandomLevel);
}

void js_uiSliding::onGui(pf::Gui& gui) {
    if (customSkinIndex >= 0 && customSkinIndex < static_cast<int>(customSkin.size()))
        gui.setSkin(customSkin[static_cast<std::size_t>(customSkinIndex)]);
    // Goes before the level buttons, so a press on an arrow already changes the labels drawn in
    // the same pass.
    DrawLevelControlButton(gui);
    for (int i = 0; i < 5; ++i) DrawLevelButton(gui, i);
    StoreMovedProgress();
}

void js_uiSliding::DrawLevelControlButton(pf::Gui& gui) {
    const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
    const bool landscape = landscapeNow();
    const glm::vec2 size = ButtonSize(landscape, W, H);
    bttnH = size.x;
    bttnW = size.y;
    // Landscape uses slot 1 for "<", 2 to 6 for levels, 7 for ">" and 8.5 for the random level;
    // portrait uses 0, 1 to 5, 6 and 7.25.
    pf::Rect random = SlotRect(landscape ? 8.5f : 7.25f, landscape, W, H);
    // On a short landscape screen slot 8.5 reaches into the restart button below it.
    if (landscape) random.y = std::min(random.y, js_UiRestart::ButtonRect(true, W, H).y - 0.01f * H - random.h);
    if (hud::IconButton(gui, random, "?", _textRandomLevel)) LRL();
    if (hud::IconButton(gui, SlotRect(landscape ? 1.0f : 0.0f, landscape, W, H), "<", _textPreviousLevels))
        sliderIndex = PreviousPage(sliderIndex);
    if (hud::IconButton(gui, SlotRect(landscape ? 7.0f : 6.0f, landscape, W, H), ">", _textNextLevels))
        sliderIndex = NextPage(sliderIndex, levelCount);
}

void js_uiSliding::DrawLevelButton(pf::Gui& gui, int index) {
    const float W = static_cast<float>(gui.screenWidth()), H = static_cast<float>(gui.screenHeight());
    const bool landscape = landscapeNow();
    const LevelButton b = LevelButtonFor(sliderIndex + index, levelCount, LevelProgress,
                                         pf::SceneManager::get().activeIndex(), FirstPreview, SecondPreview);
    const pf::Rect rect = SlotRect(static_cast<float>(index + (landscape ? 2 : 1)), landscape, W, H);
    bool pressed = false;
    if (b.text == "X") {
        // A locked level: the padlock of the icon font, in the skin's colour.
        pressed = hud::IconButton(gui, rect, b.text.c_str(), _textLockedLevel);
    } else if (gui.skin()) {
        // A reference into the skin itself, so the colour is changed for one button and must be
        // put back right after, or whatever is drawn next with this skin would be tinted too.
        pf::Color& normal = gui.skin()->button().normal.textColor;
        const pf::Color before = normal;
        normal = ColourOf(b.colour, before);
        pressed = gui.button(rect, b.text);
        normal = before;
    } else {
        pressed = gui.button(rect, b.text);
    }
    // Blank and locked buttons carry -1, so their presses end here.
    if (pressed && b.scene >= 0) pf::SceneManager::get().loadScene(b.scene);
    // A locked "X" button never shows stars: its level's number is not shown either.
    if (b.scene >= 0 && b.text != "X")
        if (const int best = stars::Best(b.scene); best > 0) gui.label(StarsRect(rect), stars::Row(best), "stars");
}

pf::Rect js_uiSliding::StarsRect(const pf::Rect& button) {
    // The lowest quarter of the button, under its number.
    return {button.x, button.y + 0.72f * button.h, button.w, 0.26f * button.h};
}

void js_uiSliding::LoadRandomLevel() { LRL(); }

namespace {
const pf::tween::Options kRealTime{.unscaled = true};
}

pf::Routine js_uiSliding::LRL() {
    // The gate stays closed until the load is requested, so further presses during the two waits
    // start no second announcement or load.
    if (!sw_LoadRandomLevel) co_return;
    sw_LoadRandomLevel = false;
    if (pf::Object* a = announcement.get()) {
        if (auto* text = a->getInChildren<pf::TextMesh>(true)) text->setText(_textRandomLevel);
        pf::tween::moveFrom(*a, {0.0f, 10.0f, -10.0f}, 0.2f, kRealTime);
    }
    // Real seconds: the button works the same from the open pause menu, which holds game time.
    co_await pf::waitRealSeconds(0.3f);
    if (pf::Object* a = announcement.get()) pf::tween::punchScale(*a, {0.15f, 0.0f, 0.15f}, 0.2f, kRealTime);
    co_await pf::waitRealSeconds(0.3f);
    // The upper end is excluded: progress 5 draws from scenes 0 to 4, all below the first
    // uncleared one. Progress 0 leaves nothing to draw from and takes scene 0.
    const int r = LevelProgress > 0 ? pf::random::range(0, LevelProgress) : 0;
    pf::SceneManager::get().loadScene(r);
    sw_LoadRandomLevel = true;
}

// Writes the flags as 1 or 0, the form onCreate compares with 1, and notes the progress so that
// StoreMovedProgress does not write it again.
void js_uiSliding::SaveProgress() {
    auto& settings = pf::Settings::get();
    settings.setInt("LevelProgress", LevelProgress);
    settings.setInt("FirstPreview", FirstPreview ? 1 : 0);
    settings.setInt("SecondPreview", SecondPreview ? 1 : 0);
    storedProgress_ = LevelProgress;
}

// Called from both onGui and onLateUpdate: whichever comes first after a change writes, and the
// other finds equal values. The progress is static, so only the registered selector stores it.
void js_uiSliding::StoreMovedProgress() {
    if (instance.get() != this || LevelProgress == storedProgress_) return;
    pf::Settings::get().setInt("LevelProgress", LevelProgress);
    storedProgress_ = LevelProgress;
}

void js_uiSliding::onLateUpdate() { StoreMovedProgress(); }
void js_uiSliding::onAppPause(bool) { SaveProgress(); }
void js_uiSliding::onAppQuit() { SaveProgress(); }

void js_uiSliding::reflect(pf::TypeBuilder<js_uiSliding>& t) {
    // The captions must keep names that begin with "_text", because componentTextKeys finds their
    // default texts by that prefix.
    t.staticField("insnance", &insnance)
        .field("customSkin", &js_uiSliding::customSkin)
        .field("customSkinIndex", &js_uiSliding::customSkinIndex)
        .field("announcement", &js_uiSliding::announcement)
        .field("colorPalette", &js_uiSliding::colorPalette)
        .field("currentLevel", &js_uiSliding::currentLevel)
        .field("sliderIndex", &js_uiSliding::sliderIndex)
        .field("levelCount", &js_uiSliding::levelCount)
        .field("bttnH", &js_uiSliding::bttnH)
        .field("bttnW", &js_uiSliding::bttnW)
        .field("sw_LoadRandomLevel", &js_uiSliding::sw_LoadRandomLevel)
        .staticField("LevelProgress", &LevelProgress)
        .field("FirstPreview", &js_uiSliding::FirstPreview)
        .field("SecondPreview", &js_uiSliding::SecondPreview)
        .field("_textRandomLevel", &js_uiSliding::_textRandomLevel)
        .field("_textPreviousLevels", &js_uiSliding::_textPreviousLevels)
        .field("_textNextLevels", &js_uiSliding::_textNextLevels)
        .field("_textLockedLevel", &js_uiSliding::_textLockedLevel)
        .staticField("instance", &instance)
        .staticField("storedProgress", &storedProgress_)
        .message("LoadRandomLevel", &js_uiSliding::LoadRandomLevel);
}

PF_REGISTER(js_uiSliding);
