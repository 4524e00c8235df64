// Real X events in a real window: a click whose press and release arrive together (as
// `xdotool click` sends them) presses a HUD button and fires a shot on the board.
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

int bombsLeft(const json& dump) {
    const json fields = pf::test::dumpFields(dump, "uiBombs", "js_uiBomb");
    return fields.is_object() ? fields["bombAmmount"].get<int>() : -100;
}

TEST_F(XEvents, QuickClicksFireOnTheBoardAndPressAButton) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool (tools/install-deps.sh)";
    // Where the third level's centre and its music button are at 1280 × 720.
    ASSERT_TRUE(pf::SceneManager::get().loadFile("scenes/level03.json", 2).ok());
    frames(2);
    pf::Camera* camera = pf::Camera::main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 centre = camera->worldToScreenPoint({0, 0, 0});
    const int boardX = static_cast<int>(centre.x), boardY = pf::Screen::height() - static_cast<int>(centre.y);

    const std::string dir = pf::test::tempDir();
    pf::test::writeFile(dir + "/settings.json", R"({"T1": " ", "T2": " "})");
    const auto before = pf::test::runGame({"--headless", "--language", "English", "--data-dir", pf::test::tempDir(),
                                           "--scene", "2", "--frames", "5"});
    json music;
    for (auto& w : before.dump["gui"])
        if (w["text"] == "M") music = w["rect"];
    ASSERT_TRUE(music.is_array()) << "no music button";
    const int musicX = static_cast<int>(music[0].get<double>() + music[2].get<double>() / 2);
    const int musicY = static_cast<int>(music[1].get<double>() + music[3].get<double>() / 2);

    // The game says when it is ready (a dump two seconds in), so no step of the script depends
    // on how fast the machine is; the back key twice ends it early (or 20 s of frames do).
    pf::test::writeFile(dir + "/ready.jsonl", json({{"frame", 120}, {"dump", dir + "/ready.json"}}).dump() + "\n");
    pf::test::writeFile(dir + "/play.sh", R"(set -u
export SDL_AUDIODRIVER=dummy
"$1" --data-dir "$2" --scene 2 --language English --size 1280x720 --frames 1200 --input "$2/ready.jsonl" \
  --dump "$2/dump.json" >"$2/game.log" 2>&1 &
game=$!
i=0
while [ ! -s "$2/ready.json" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Piecefall$' | head -n 1)
xdotool mousemove --window "$wid" $5 $6 click 1
sleep 1
xdotool mousemove --window "$wid" $3 $4 click 1
sleep 1
xdotool windowfocus "$wid" key Escape
sleep 1
xdotool windowfocus "$wid" key Escape
wait $game
)");
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' sh '" + dir + "/play.sh' '" + PF_BINARY + "' '" +
                            dir + "' " + std::to_string(boardX) + " " + std::to_string(boardY) + " " +
                            std::to_string(musicX) + " " + std::to_string(musicY) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << pf::test::readFile(dir + "/game.log");
    const json after = json::parse(pf::test::readFile(dir + "/dump.json"), nullptr, false);
    ASSERT_FALSE(after.is_discarded()) << pf::test::readFile(dir + "/game.log");
    EXPECT_EQ(bombsLeft(after), bombsLeft(before.dump) - 1) << "the click on the board fired";
    EXPECT_EQ(after["settings"]["M_Mute"], 0) << "the click on \"M\" switched the music off";
}

}  // namespace
