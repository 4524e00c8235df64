// HUD and restart button rectangles in both orientations.
#include <gtest/gtest.h>

#include "game/ui/js_LevelRestart.h"
#include "game/ui/js_UiRestart.h"

namespace {

void expectRect(const pf::Rect& r, const pf::Rect& e, const std::string& what) {
    EXPECT_FLOAT_EQ(r.x, e.x) << what;
    EXPECT_FLOAT_EQ(r.y, e.y) << what;
    EXPECT_FLOAT_EQ(r.w, e.w) << what;
    EXPECT_FLOAT_EQ(r.h, e.h) << what;
}

TEST(HudLayout, LandscapeColumnOn1920x1080) {
    // 172.8 x 97.2 at x = 51.84, tops at 1080 - 102.06, - 204.12, - 306.18, - 408.24.
    const float tops[] = {977.94f, 875.88f, 773.82f, 671.76f};
    for (int slot = 0; slot < 4; ++slot)
        expectRect(js_LevelRestart::ButtonRect(slot, true, 1920, 1080), {51.84f, tops[slot], 172.8f, 97.2f},
                   "slot " + std::to_string(slot));
}

TEST(HudLayout, PortraitRowOn1080x1920) {
    // Steps of bttnH = 205.2 while each button is bttnW = 172.8 wide, at y = 1920 - 1.2 x 205.2.
    const float xs[] = {10.0f, 215.2f, 420.4f, 625.6f};
    for (int slot = 0; slot < 4; ++slot)
        expectRect(js_LevelRestart::ButtonRect(slot, false, 1080, 1920), {xs[slot], 1673.76f, 172.8f, 205.2f},
                   "slot " + std::to_string(slot));
}

TEST(HudLayout, RestartButtonCorner) {
    expectRect(js_UiRestart::ButtonRect(true, 1920, 1080), {1643.52f, 938.25f, 230.4f, 135.0f}, "landscape");
    expectRect(js_UiRestart::ButtonRect(false, 1080, 1920), {864.8f, 1673.76f, 172.8f, 205.2f}, "portrait");
}

}  // namespace
