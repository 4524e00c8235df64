// The HUD's buttons, their grey states, the pause toggle and the backdrop tap; the palette's
// fan-out; the anchored button.
#include <gtest/gtest.h>

#include <set>

#include "game/audio/js_MusicManager.h"
#include "game/display/RotationController.h"
#include "game/levels/js_uiSliding.h"
#include "game/ui/js_LevelRestart.h"
#include "game/ui/js_UiRestart.h"
#include "game/ui/js_colorPalette.h"
#include "game/ui/js_uiButton.h"
#include "platform/core/Scene.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "support/TestWorld.h"

namespace {

const pf::Color kGray{0.5f, 0.5f, 0.5f, 1.0f};

// The camera sits at height 10 and looks straight down on the backdrop's 8 by 8 collider, so a tap
// at the screen centre hits it. The three menu children start inactive, which is the closed state
// of the pause menu.
const char* kHudScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0], "camera": {}},
  {"name": "mm", "audio": {}, "components": [{"type": "js_MusicManager", "fields": {"M_Mute": false, "S_Mute": false}}]},
  {"name": "HUD", "components": [
     {"type": "js_LevelRestart", "fields": {"customSkin": ["skins/palette0.json"]}},
     {"type": "js_UiRestart"}]},
  {"name": "_Varnholt", "children": [
     {"name": "PauseMenu", "children": [
        {"name": "text", "active": false},
        {"name": "panel", "active": false},
        {"name": "bgQuad", "active": false, "position": [0, 1, 0], "collider": {"shape": "box", "size": [8, 0.1, 8]}}]}]}]})";

// Loads the small HUD scene and runs one frame, so the tests start with both components found and
// a GUI pass drawn. The two raw pointers belong to this scene: a test that loads another one has
// to fetch its components again.
class Hud : public pf::test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        load(kHudScene);
        frames(1);
        hud = js_LevelRestart::instance.get();
        mm = js_MusicManager::GetInstance();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(mm, nullptr);
    }
    // Searches the last GUI pass only, so after a state change a frame must run before the lookup,
    // and a pointer from before that frame should not be kept.
    const pf::GuiWidget* widget(const std::string& text) {
        for (auto& w : pf::gui().widgets())
            if (w.text == text) return &w;
        return nullptr;
    }
    // The last argument lets the lookup find inactive objects, which the closed menu's children
    // are.
    pf::Object* child(const char* name) { return pf::world().findPath(std::string("_Varnholt/PauseMenu/") + name, true); }
    js_LevelRestart* hud = nullptr;
    js_MusicManager* mm = nullptr;
};

// The first three flags are the state to set, the last three say which of M, S and R must then be
// grey.
struct GreyCase {
    const char* name;
    bool M_Mute, S_Mute, Locked;
    bool mGray, sGray, rGray;
};

class HudGrey : public Hud, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(HudGrey, SwitchesShowGreyWhenOff) {
    const auto& c = GetParam();
    mm->M_Mute = c.M_Mute;
    mm->S_Mute = c.S_Mute;
    // Only the locked case touches the rotation; the others count on it being unlocked when the
    // test starts.
    if (c.Locked) RotationController::OffRotate();
    frames(1);
    // If the skin's own text colour were this grey, the comparisons below could not tell on from
    // off.
    const pf::Color skin = pf::Asset<pf::Skin>::byName("skins/palette0.json").value()->button().normal.textColor;
    ASSERT_NE(skin, kGray);
    // In the sound_off case M_Mute is false and S_Mute true, yet both M and S are expected grey
    // and R keeps the skin's colour.
    for (auto [text, gray] : {std::pair{"M", c.mGray}, std::pair{"S", c.sGray}, std::pair{"R", c.rGray}}) {
        const pf::GuiWidget* w = widget(text);
        ASSERT_NE(w, nullptr) << text;
        EXPECT_EQ(w->textColor, gray ? kGray : skin) << text;
    }
    ASSERT_NE(widget("^"), nullptr);
    EXPECT_EQ(widget("^")->textColor, skin);
    // The skin is a shared asset, so a grey left on it would tint whatever is drawn with it later.
    EXPECT_EQ(pf::Asset<pf::Skin>::byName("skins/palette0.json").value()->button().normal.textColor, skin)
        << "the skin's colour is put back";
}

INSTANTIATE_TEST_SUITE_P(States, HudGrey,
                         ::testing::Values(GreyCase{"all_on", false, false, false, false, false, false},
                                           // Sound off pauses the music too: both grey.
                                           GreyCase{"sound_off", false, true, false, true, true, false},
                                           GreyCase{"music_off", true, false, false, true, false, false},
                                           GreyCase{"locked", false, false, true, false, false, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Hud, ButtonsCallTheSwitchesAndTheTutorialBlocksRotationAndPause) {
    pf::gui().scriptClick("M");
    frames(2);
    EXPECT_TRUE(mm->M_Mute);
    pf::gui().scriptClick("S");
    frames(2);
    EXPECT_TRUE(mm->S_Mute);
    // R is a toggle, so it is clicked twice: the first click locks the rotation, the second has to
    // release it again.
    pf::gui().scriptClick("R");
    frames(2);
    EXPECT_TRUE(RotationController::Locked);
    pf::gui().scriptClick("R");
    frames(2);
    EXPECT_FALSE(RotationController::Locked);
}

// The children switch inside the call, but the paused flag follows in the next frame, so code that
// reads the flag right after the call still sees the old state. Both directions are checked.
TEST_F(Hud, PauseToggleSwitchesChildrenAndFlipsTheFlagOneFrameLater) {
    hud->displayPauseMenu();
    EXPECT_TRUE(child("text")->activeSelf());
    EXPECT_TRUE(child("bgQuad")->activeSelf());
    EXPECT_FALSE(mm->paused);
    frames(1);
    EXPECT_TRUE(mm->paused);
    // Only the children are toggled; their parent stays active throughout.
    EXPECT_TRUE(pf::world().findPath("_Varnholt/PauseMenu")->activeSelf());

    hud->displayPauseMenu();
    EXPECT_FALSE(child("panel")->activeSelf());
    EXPECT_TRUE(mm->paused);
    frames(1);
    EXPECT_FALSE(mm->paused);
}

TEST_F(Hud, TapOnBackdropClosesAtOnceOtherTapsDoNothing) {
    hud->displayPauseMenu();
    // The flag changes a frame after the call, so the menu counts as paused only once frames have
    // run.
    frames(2);
    ASSERT_TRUE(mm->paused);
    const float W = static_cast<float>(pf::Screen::width()), H = static_cast<float>(pf::Screen::height());
    // Press and release get a frame each, so the game sees a full tap. No further frame follows
    // the release, so a close that set the flag a frame later than that would fail below.
    auto tap = [&](glm::vec2 px) {
        pf::Input::get().setPointerPixels(px);
        pf::Input::get().setButton("Fire1", true);
        frames(1);
        pf::Input::get().setButton("Fire1", false);
        frames(1);
    };
    // Far off the backdrop: the ray misses it.
    tap({2.0f, 2.0f});
    EXPECT_TRUE(mm->paused);
    EXPECT_TRUE(child("panel")->activeSelf());
    // The centre of the screen looks down on the origin, where the backdrop lies.
    tap({W / 2, H / 2});
    EXPECT_FALSE(mm->paused);
    EXPECT_FALSE(child("panel")->activeSelf());
}

TEST_F(Hud, PauseButtonOverTheBackdropClosesTheMenu) {
    const float W = static_cast<float>(pf::Screen::width()), H = static_cast<float>(pf::Screen::height());
    // Real pointer input is used here instead of a scripted click, so that button and backdrop
    // both get the chance to react to the same tap.
    const pf::Rect r = js_LevelRestart::ButtonRect(3, true, W, H);
    // The backdrop lies under the button: the release must not close and reopen the menu.
    pf::world().findPath("_Varnholt/PauseMenu/bgQuad", true)->transform().localScale = {10, 1, 10};
    pf::Input::get().setPointerPixels({r.x + r.w / 2, r.y + r.h / 2});
    // The first tap opens the menu, the second closes it. The second is the critical one: if the
    // backdrop closed the menu and the button then toggled it, the panel would be open again. The
    // extra frame after the release lets the delayed flag settle.
    for (bool open : {true, false}) {
        pf::Input::get().setButton("Fire1", true);
        frames(1);
        pf::Input::get().setButton("Fire1", false);
        frames(2);
        EXPECT_EQ(mm->paused, open);
        EXPECT_EQ(child("panel")->activeSelf(), open);
    }
}

TEST_F(Hud, RestartWhilePausedReloadsIntoALevelThatIsNotPaused) {
    // The menus fixture comes first among the content roots, and the build list needs two scenes
    // so that a restart of index 1 differs from a jump to scene 0.
    pf::content::setRoots({pf::test::fixture("menus"), pf::test::fixture(""), std::string(PF_SOURCE_DIR) + "/content"});
    pf::SceneManager::get().setBuildList({"scenes/s0.json", "scenes/s1.json"});
    ASSERT_TRUE(pf::SceneManager::get().loadNow(1).ok());
    frames(1);
    // Fetched anew because the fixture's pointer dates from before the load.
    js_MusicManager* live = js_MusicManager::GetInstance();
    // Sets the flag directly, without opening a menu, to stand for a restart from the paused
    // state.
    live->paused = true;
    pf::gui().scriptClick("e");
    frames(3);
    EXPECT_EQ(pf::SceneManager::get().activeIndex(), 1);
    // The flag survives on the persistent manager, but the new scene's menu starts closed: the
    // flag says so, and the first "^" opens the menu instead of closing a closed one.
    EXPECT_FALSE(js_MusicManager::GetInstance()->paused);
    pf::gui().scriptClick("^");
    frames(3);
    EXPECT_TRUE(js_MusicManager::GetInstance()->paused);
}

// Entry i of each colour list is non-zero only in channel i, so a colour reveals which palette it
// came from. The scene stores palette 7, outside the three entries, and 2 in the GUI components,
// so that both have to be overwritten. Four meshes name the same material file; LevelName has a
// text but no mesh.
const char* kPaletteScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "camera": {}},
  {"name": "Announcement", "mesh": {"material": "menus/materials/shared_text.json"}},
  {"name": "SameMaterial", "mesh": {"material": "menus/materials/shared_text.json"}},
  {"name": "Bombs", "mesh": {"material": "menus/materials/shared_text.json"}},
  {"name": "Pause", "mesh": {"material": "menus/materials/shared_text.json"}},
  {"name": "LevelName", "text": {"text": "7"}},
  {"name": "SlidingMenu", "components": [{"type": "js_uiSliding", "fields": {"customSkinIndex": 2, "colorPalette": "Palette"}}]},
  {"name": "HUD", "components": [{"type": "js_LevelRestart", "fields": {"customSkinIndex": 2}},
                                 {"type": "js_UiRestart", "fields": {"customGuiStyleIndex": 2}}]},
  {"name": "Palette", "components": [{"type": "js_colorPalette", "fields": {
     "ActivePaletteIndex": 7,
     "cameraColor": [[0.1, 0, 0, 1], [0, 0.1, 0, 1], [0, 0, 0.1, 1]],
     "AnnouncementTxt": "Announcement", "AnnouncementColor": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
     "BombsTxt": "Bombs", "BombsColor": [[0.2, 0, 0, 1], [0, 0.2, 0, 1], [0, 0, 0.2, 1]],
     "pauseTxt": "Pause", "pauseColor": [[0.3, 0, 0, 1], [0, 0.3, 0, 1], [0, 0, 0.3, 1]],
     "LevelNameTxt": "LevelName", "LevelNameColor": [[0.4, 0, 0, 1], [0, 0.4, 0, 1], [0, 0, 0.4, 1]],
     "SlidingMenu": "SlidingMenu", "guiMusic": "HUD", "guiRestart": "HUD"}}]}]})";

class Palette : public pf::test::TestWorld {};

// Gives the colour of the material actually drawn, shared or own. The object must exist and have a
// mesh renderer, since neither is checked; LevelName is therefore read through its text.
pf::Color drawn(const char* name) { return pf::world().find(name)->get<pf::MeshRenderer>()->drawMaterial()->color; }

TEST_F(Palette, OnePaletteNumberReachesCameraTextsAndTheThreeGuiComponents) {
    std::set<int> seen;
    // The seeds are fixed, so each test run makes the same picks.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        // Without this, lookups by name could find objects of the previous round.
        pf::world().clear();
        pf::random::seed(seed);
        load(kPaletteScene);
        frames(1);
        auto* palette = pf::world().find("Palette")->get<js_colorPalette>();
        const int i = palette->ActivePaletteIndex;
        // Checked before use, because the index also selects the colour channel below.
        ASSERT_GE(i, 0);
        ASSERT_LE(i, 2) << "the value set in the scene is replaced";
        seen.insert(i);
        // For palette 1 the camera colour is (0, 0.1, 0), so channel 1 reads 0.1; a colour from
        // another palette would read 0 there.
        auto channel = [i](const pf::Color& c) { return c[i]; };
        EXPECT_FLOAT_EQ(channel(pf::Camera::main()->backgroundColor), 0.1f);
        EXPECT_FLOAT_EQ(channel(drawn("Announcement")), 1.0f);
        EXPECT_FLOAT_EQ(channel(drawn("Bombs")), 0.2f);
        EXPECT_FLOAT_EQ(channel(drawn("Pause")), 0.3f);
        // A 3D text without a renderer of its own keeps its colour on itself.
        EXPECT_FLOAT_EQ(channel(pf::world().find("LevelName")->get<pf::TextMesh>()->color), 0.4f);
        // The announcement's material is shared: its other users change with it; the other
        // three texts got copies of their own.
        EXPECT_EQ(drawn("SameMaterial"), drawn("Announcement"));
        EXPECT_TRUE(pf::world().find("Bombs")->get<pf::MeshRenderer>()->hasOwnMaterial());
        EXPECT_FALSE(pf::world().find("Announcement")->get<pf::MeshRenderer>()->hasOwnMaterial());
        // These fields start at 2, so a round that picks 2 proves nothing here; the rounds with 0
        // and 1 do, and the final check on the set makes sure they occur.
        EXPECT_EQ(pf::world().find("SlidingMenu")->get<js_uiSliding>()->customSkinIndex, i);
        EXPECT_EQ(pf::world().find("HUD")->get<js_LevelRestart>()->customSkinIndex, i);
        EXPECT_EQ(pf::world().find("HUD")->get<js_UiRestart>()->customGuiStyleIndex, i);
    }
    EXPECT_EQ(seen.size(), 3u) << "every palette occurs over many scene starts";
}

TEST_F(Palette, AnchoredButtonStaysWhereItsAnchorWasProjected) {
    auto made = load(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "camera": {}},
      {"name": "top", "position": [0, 11.5, 10]},
      {"name": "centre", "position": [0, 0, 0]},
      {"name": "b1", "components": [{"type": "js_uiButton", "fields": {"Anchor_Position": "top"}}]},
      {"name": "b2", "components": [{"type": "js_uiButton", "fields": {"Anchor_Position": "centre"}}]}]})");
    frames(1);
    const float W = static_cast<float>(pf::Screen::width()), H = static_cast<float>(pf::Screen::height());
    auto* top = pf::world().find("b1")->get<js_uiButton>();
    auto* centre = pf::world().find("b2")->get<js_uiButton>();
    // Half the view height at distance 20 is 20 × tan 30° = 11.547, so an anchor at 11.5 lands
    // just below the top edge: about 1.5 pixels on a screen 720 high. The y axis of viewPos runs
    // down from the top.
    EXPECT_NEAR(top->viewPos.y, 0.0f, 3.0f) << "fov 60: the top edge is 11.55 up at distance 20";
    EXPECT_NEAR(centre->viewPos.x, W / 2, 0.5f);
    EXPECT_NEAR(centre->viewPos.y, H / 2, 0.5f);
    const glm::vec3 before = centre->viewPos;
    // With the camera moved, a fresh projection would give another point, so exact equality shows
    // that the stored position is kept.
    pf::world().find("Main Camera")->transform().setPosition({3, 2, -10});
    frames(2);
    EXPECT_EQ(centre->viewPos, before);
    // The stored point is the top left corner of the 60 by 60 button, not its middle.
    bool found = false;
    for (auto& w : pf::gui().widgets())
        if (w.text == "j" && w.rect == pf::Rect{before.x, before.y, 60.0f, 60.0f}) found = true;
    EXPECT_TRUE(found);
}

}  // namespace
