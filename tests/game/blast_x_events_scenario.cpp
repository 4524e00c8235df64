// Real X events in a real window: a click whose press and release arrive together (as
// `xdotool click` sends them) presses a HUD button and fires a shot on the board; the mouse
// resting on a HUD button shows its label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/glm.hpp>

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "support/TestWorld.h"

using nlohmann::json;

namespace {

class XEvents : public pf::test::TestWorld {};

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Plays the fifth level at 1280 × 720 in a real window under Xvfb: once the game says it is
// ready (a dump two seconds in, so no step depends on how fast the machine is), runs `actions`
// (shell lines; $wid is the window), then ends the game with the back key twice (or 20 s of
// frames do). Returns the dump the game writes as it ends; "ready.json" stays in `dir`.
json playInWindow(const std::string& dir, const std::string& language, const std::string& actions) {
    pf::test::writeFile(dir + "/settings.json", R"({"T1": " ", "T2": " "})");
    pf::test::writeFile(dir + "/ready.jsonl", json({{"frame", 120}, {"dump", dir + "/ready.json"}}).dump() + "\n");
    pf::test::writeFile(dir + "/play.sh", R"(set -u
export SDL_AUDIODRIVER=dummy
"$1" --data-dir "$2" --scene 4 --language "$3" --size 1280x720 --frames 1200 --input "$2/ready.jsonl" \
  --dump "$2/dump.json" >"$2/game.log" 2>&1 &
game=$!
i=0
while [ ! -s "$2/ready.json" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Piecefall$' | head -n 1)
)" + actions + R"(xdotool windowfocus "$wid" key Escape
sleep 1
xdotool windowfocus "$wid" key Escape
wait $game
)");
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' sh '" + dir + "/play.sh' '" + PF_BINARY + "' '" +
                            dir + "' " + language + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << pf::test::readFile(dir + "/game.log");
    const json dump = json::parse(pf::test::readFile(dir + "/dump.json"), nullptr, false);
    EXPECT_FALSE(dump.is_discarded()) << pf::test::readFile(dir + "/game.log");
    return dump;
}

// The xdotool command that moves the pointer to the middle of the button with that text in a
// dump ("" when there is none).
std::string moveOnto(const json& dump, const std::string& text) {
    for (auto& w : dump["gui"]) {
        if (w["text"] != text) continue;
        const json& r = w["rect"];
        const int x = static_cast<int>(r[0].get<double>() + r[2].get<double>() / 2);
        const int y = static_cast<int>(r[1].get<double>() + r[3].get<double>() / 2);
        return "xdotool mousemove --window \"$wid\" " + std::to_string(x) + " " + std::to_string(y);
    }
    return "";
}

int bombsLeft(const json& dump) {
    const json fields = pf::test::dumpFields(dump, "uiBombs", "js_uiBomb");
    return fields.is_object() ? fields["bombAmmount"].get<int>() : -100;
}

TEST_F(XEvents, QuickClicksFireOnTheBoardAndPressAButton) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool (tools/install-deps.sh)";
    // Where the fifth level's centre and its music button are at 1280 × 720.
    ASSERT_TRUE(pf::SceneManager::get().loadFile("scenes/level05.json", 4).ok());
    frames(2);
    pf::Camera* camera = pf::Camera::main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 centre = camera->worldToScreenPoint({0, 0, 0});
    const int boardX = static_cast<int>(centre.x), boardY = pf::Screen::height() - static_cast<int>(centre.y);

    const std::string dir = pf::test::tempDir();
    const auto before = pf::test::runGame({"--headless", "--language", "English", "--data-dir", pf::test::tempDir(),
                                           "--scene", "4", "--frames", "5"});
    const std::string music = moveOnto(before.dump, "M");
    ASSERT_FALSE(music.empty()) << "no music button";

    const json after = playInWindow(dir, "English",
                                    music + " click 1\nsleep 1\n" + "xdotool mousemove --window \"$wid\" " +
                                        std::to_string(boardX) + " " + std::to_string(boardY) + " click 1\nsleep 1\n");
    ASSERT_FALSE(after.is_discarded());
    EXPECT_EQ(bombsLeft(after), bombsLeft(before.dump) - 1) << "the click on the board fired";
    EXPECT_EQ(after["settings"]["M_Mute"], 0) << "the click on \"M\" switched the music off";
}

TEST_F(XEvents, TheMouseRestingOnAHudButtonShowsItsLabel) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool (tools/install-deps.sh)";
    // The pause button's middle at 1280 × 720, from a headless run of the same level.
    const auto layout = pf::test::runGame({"--headless", "--data-dir", pf::test::tempDir(), "--scene", "4",
                                           "--size", "1280x720", "--frames", "5"});
    const std::string pause = moveOnto(layout.dump, "^");
    ASSERT_FALSE(pause.empty()) << "no pause button";

    const std::string dir = pf::test::tempDir();
    // The pointer only moves: no click, so the game goes on as it was until the back key.
    const json after = playInWindow(dir, "Polish", pause + "\nsleep 1\n");
    ASSERT_FALSE(after.is_discarded());
    auto hints = [](const json& dump) {
        std::vector<std::string> out;
        for (auto& w : dump["gui"])
            if (w["style"] == "hint") out.push_back(w["text"]);
        return out;
    };
    const json ready = json::parse(pf::test::readFile(dir + "/ready.json"), nullptr, false);
    EXPECT_TRUE(hints(ready).empty()) << "a label before the mouse moved";
    EXPECT_EQ(hints(after), std::vector<std::string>{"Pauza"}) << pf::test::readFile(dir + "/game.log");
}

}  // namespace
