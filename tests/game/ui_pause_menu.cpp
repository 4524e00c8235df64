// The pause menu: its button layout (with the integer divisions), the version text, what its
// buttons open, and the credits and exit panels that block the shot and quit the game.
#include <gtest/gtest.h>

#include "game/levels/ResetProgress.h"
#include "game/ui/Credits.h"
#include "game/ui/Exit.h"
#include "game/ui/js_PauseMenu.h"
#include "game/ui/js_panelBox.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/TextMesh.h"
#include "platform/settings/Settings.h"
#include "tests/game/sequences_support.h"

namespace pf::test {
namespace {

struct LayoutCase {
    const char* name;
    bool landscape;
    int W, H;
    Rect reset, credits;
};

class PauseMenuLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PauseMenuLayout, ButtonRectangles) {
    const auto& c = GetParam();
    const auto l = js_PauseMenu::LayoutFor(c.landscape, c.W, c.H);
    EXPECT_FLOAT_EQ(l.reset.x, c.reset.x);
    EXPECT_FLOAT_EQ(l.reset.y, c.reset.y);
    EXPECT_FLOAT_EQ(l.reset.w, c.reset.w);
    EXPECT_FLOAT_EQ(l.reset.h, c.reset.h);
    EXPECT_NEAR(l.credits.x, c.credits.x, 1e-3);
    EXPECT_NEAR(l.credits.y, c.credits.y, 1e-3);
    EXPECT_NEAR(l.credits.w, c.credits.w, 1e-2);
    EXPECT_NEAR(l.credits.h, c.credits.h, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PauseMenuLayout,
    ::testing::Values(
        LayoutCase{"landscape_1280x720", true, 1280, 720, {320, 633.6f, 640, 57.6f}, {10, 10, 284.44f, 57.6f}},
        // 1281 div 2 = 640 and 1281 div 4 = 320: the odd pixel is dropped, not halved.
        LayoutCase{"landscape_1281x720", true, 1281, 720, {320, 633.6f, 640, 57.6f}, {10, 10, 284.67f, 57.6f}},
        // Raised from 1280 - 2.8 x 90 = 1028 to a gap of 14.4 above the HUD row, whose top is 1115.84.
        LayoutCase{"portrait_720x1280", false, 720, 1280, {0, 1011.44f, 720, 90}, {0, 0, 720, 90}}),
    [](const auto& tc) { return std::string(tc.param.name); });

const char* kMenu = R"({"objects": [
  {"name": "PauseMenu", "components": [{"type": "js_PauseMenu"}], "children": [
    {"name": "version", "active": false, "text": {"text": "v<version> / 20<year> / <year>", "font": "fonts/DejaVuSans.ttf"}},
    {"name": "bgQuad", "active": false}]},
  {"name": "CreditsPanel", "components": [{"type": "Credits", "fields": {"_credits": "CreditsPanel"}}]},
  {"name": "ResetPanel", "components": [{"type": "ResetProgress", "fields": {"_ResetDialog": "ResetPanel"}}]}]})";

class PauseMenu : public SequenceWorld {};

struct VersionCase {
    std::string version, text;
};

TEST_F(PauseMenu, VersionAndYearFillEveryPlaceholder) {
    load(kMenu);
    auto* menu = find("PauseMenu")->get<js_PauseMenu>();
    auto* text = find("PauseMenu/version")->get<TextMesh>();
    for (const auto& c : std::vector<VersionCase>{{"1.26", "v1.26 / 2026 / 26"},
                                                   {"1.18", "v1.18 / 2018 / 18"},
                                                   {"2.05.1", "v2.05.1 / 2005 / 05"},
                                                   // No "." at all: the text stays as it is.
                                                   {"126", "v<version> / 20<year> / <year>"}}) {
        text->setText("v<version> / 20<year> / <year>");
        menu->SetVersionAndYear(c.version);
        EXPECT_EQ(text->getText(), c.text) << c.version;
    }
}

TEST_F(PauseMenu, StartMovesTheMenuForwardAndWritesTheAppVersion) {
    load(kMenu);
    frames(1);
    EXPECT_FLOAT_EQ(find("PauseMenu")->transform().position().z, 1.5f);
    EXPECT_EQ(find("PauseMenu/version")->get<TextMesh>()->getText(), "v1.26 / 2026 / 26");
}

TEST_F(PauseMenu, ButtonsShowOnlyWhileChildOneIsActiveAndOpenTheirPanels) {
    load(kMenu);
    frames(2);
    EXPECT_EQ(widget("Reset Progress"), nullptr) << "the menu is closed";
    EXPECT_FALSE(Credits::Active());
    EXPECT_FALSE(ResetProgress::Active());

    find("PauseMenu/bgQuad")->setActive(true);
    frames(1);
    const GuiWidget* reset = widget("Reset Progress");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->textColor, Color(1, 0, 0, 1)) << "the reset label is red";
    const GuiWidget* credits = widget("Credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(credits->textColor, Color(1, 0, 0, 1)) << "the colour is put back before the credits button";
    EXPECT_EQ(credits->rect, (Rect{10, 10, 1280 / 4.5f, 57.6f}));

    click("Credits");
    EXPECT_TRUE(Credits::Active());
    click("Reset Progress");
    EXPECT_TRUE(ResetProgress::Active());
    ResetProgress::instance->CloseDialog();
    Credits::instance->GideCredits();
    EXPECT_FALSE(Credits::Active());
    EXPECT_FALSE(ResetProgress::Active());
}

// The panels live for the run: a later scene's copies remove themselves before they can show.
TEST_F(PauseMenu, PanelsSurviveSceneLoadsAndLaterCopiesGo) {
    loadLevel({"sequences/panels.json", "sequences/panels.json"}, 0);
    frames(1);
    Object* first = find("CreditsPanel");
    ASSERT_NE(first, nullptr);
    Credits::instance->ShowCredits();
    Exit::instance->ShowExit();  // the exit panel closes the credits
    EXPECT_FALSE(Credits::Active());
    EXPECT_TRUE(Exit::Active());
    SceneManager::get().loadScene(1);
    frames(1);
    int credits = 0, exits = 0;
    for (Object* o : world().allObjects()) {
        credits += o->name() == "CreditsPanel";
        exits += o->name() == "ExitPanel";
    }
    EXPECT_EQ(credits, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(find("CreditsPanel"), first);
    EXPECT_TRUE(Exit::Active()) << "the surviving panel keeps its state";
    int quits = 0;
    for (const auto& w : gui().widgets()) quits += w.text == "Quit";
    EXPECT_EQ(quits, 1) << "the newcomer never draws";
}

// While the exit panel is shown the back key flushes the settings and quits; hidden, it does not.
TEST_F(PauseMenu, BackKeyQuitsOnlyWhileTheExitPanelIsShown) {
    const std::string dir = tempDir();
    Settings::get().open(dir);
    loadLevel({"sequences/panels.json"}, 0);
    frames(1);
    auto press = [&] {
        Input::get().setButton("Back", true);
        frames(1);
        Input::get().setButton("Back", false);
        frames(1);
    };
    press();
    EXPECT_FALSE(Engine::get().quitRequested()) << "the exit panel starts hidden";
    Exit::instance->ShowExit();
    frames(1);
    Exit::instance->HideExit();
    press();
    EXPECT_FALSE(Engine::get().quitRequested());

    Exit::instance->ShowExit();
    Settings::get().setInt("Marker", 8);
    frames(1);
    press();
    EXPECT_TRUE(Engine::get().quitRequested());
    EXPECT_NE(readFile(dir + "/settings.json").find("\"Marker\": 8"), std::string::npos);
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

// Panels keep their text at the same pixel size when the screen turns, and take their portrait
// rectangle only where one is given.
TEST(PanelPlacement, PortraitRectangleAndFontScale) {
    const glm::vec4 land{0.25f, 0.5f, 0.5f, 0.25f}, port{0.0f, 0.1f, 1.0f, 0.2f};
    float scale = 0;
    EXPECT_EQ(js_panelBox::Place(land, port, 1280, 720, true, &scale), (Rect{320, 360, 640, 180}));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(js_panelBox::Place(land, port, 720, 1280, false, &scale), (Rect{0, 128, 720, 256}));
    EXPECT_FLOAT_EQ(scale * 1280, 720.0f) << "a font fraction of the height lands on the same pixels";
    EXPECT_EQ(js_panelBox::Place(land, glm::vec4(0.0f), 720, 1280, false), (Rect{180, 640, 360, 320}))
        << "no portrait rectangle: the landscape fractions";
}

}  // namespace
}  // namespace pf::test
