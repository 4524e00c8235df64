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
    // Five buttons 172.8 wide and 205.2 high, spread between margins of 21.6 at y = 1920 - 1.2 x 205.2;
    // the restart button takes the last slot.
    const float xs[] = {21.6f, 237.6f, 453.6f, 669.6f, 885.6f};
    for (int slot = 0; slot < 4; ++slot)
        expectRect(js_LevelRestart::ButtonRect(slot, false, 1080, 1920), {xs[slot], 1673.76f, 172.8f, 205.2f},
                   "slot " + std::to_string(slot));
    expectRect(js_UiRestart::ButtonRect(false, 1080, 1920), {xs[4], 1673.76f, 172.8f, 205.2f}, "restart");
}

TEST(HudLayout, RestartButtonCornerInLandscape) {
    expectRect(js_UiRestart::ButtonRect(true, 1920, 1080), {1643.52f, 938.25f, 230.4f, 135.0f}, "landscape");
}

// From 4:3 to 21:9 in both orientations: the HUD's four buttons and the restart button lie inside
// the screen and at least a gap apart (on 20:9 portrait the spec's row had "M" end past the start
// of "S").
TEST(HudLayout, NoTwoButtonsMeetOnAnyShape) {
    const std::pair<float, float> shapes[] = {{1024, 768}, {1280, 720}, {1920, 1080}, {2400, 1080},
                                              {2520, 1080}, {768, 1024}, {720, 1280}, {1080, 2400}, {1080, 2520}};
    for (auto [W, H] : shapes) {
        const bool landscape = W > H;
        std::vector<pf::Rect> rects;
        for (int slot = 0; slot < 4; ++slot) rects.push_back(js_LevelRestart::ButtonRect(slot, landscape, W, H));
        rects.push_back(js_UiRestart::ButtonRect(landscape, W, H));
        const std::string shape = std::to_string(int(W)) + "x" + std::to_string(int(H));
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const pf::Rect& a = rects[i];
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= W && a.y + a.h <= H) << shape << " button " << i;
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const pf::Rect& b = rects[j];
                const bool apart = a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y;
                EXPECT_TRUE(apart) << shape << ": buttons " << i << " and " << j << " meet";
            }
        }
    }
}

}  // namespace
