// Flashing screen image and text: the lengths of their shown and hidden runs (strict limits, the
// overshoot dropped, a zero Delay, slow motion); the frame counter: its corner, its first refresh,
// the mean of the per-frame rates, slow motion and an object without a screen text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/display/ImageFlash.h"
#include "game/display/TextFlash.h"
#include "game/display/js_FPS.h"
#include "platform/core/Object.h"
#include "platform/render/ScreenImage.h"
#include "platform/render/ScreenText.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

struct FlashCase {
    const char* name;
    bool image;  // ImageFlash on a screen image, else TextFlash on a screen text
    float delay;
    float timeScale;
    int shownFrames, hiddenFrames;  // run lengths once the first period is over
};

class Flashing : public TestWorld, public ::testing::WithParamInterface<FlashCase> {};

// Frames of 1/8 s are exact in binary, so a limit is hit exactly, not just passed.
constexpr float kDt = 0.125f;

TEST_P(Flashing, RunLengths) {
    const auto& c = GetParam();
    const std::string element = c.image ? R"("screenImage": {})" : R"("screenText": {"text": "tap"})";
    const std::string type = c.image ? "ImageFlash" : "TextFlash";
    auto made = load(R"({"objects": [{"name": "flash", )" + element + R"(, "components": [{"type": ")" + type +
                     R"(", "fields": {"Delay": )" + std::to_string(c.delay) + "}}]}]}");
    Component* shown = c.image ? static_cast<Component*>(made[0]->get<ScreenImage>())
                               : static_cast<Component*>(made[0]->get<ScreenText>());
    time().timeScale = c.timeScale;
    std::vector<bool> states;
    for (int f = 0; f < 120; ++f) {
        frames(1, kDt);
        states.push_back(shown->enabled());
    }
    // Runs of equal states; the first is cut short by the start, the last by the end.
    std::vector<std::pair<bool, int>> runs;
    for (bool s : states) {
        if (runs.empty() || runs.back().first != s) runs.push_back({s, 0});
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u);
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i].second, runs[i].first ? c.shownFrames : c.hiddenFrames)
            << (runs[i].first ? "shown" : "hidden") << " run " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Elements, Flashing,
    ::testing::Values(
        // Just over 2 s shown, just over 1 s hidden: a limit reached exactly does not switch yet.
        FlashCase{"imageDelay2", true, 2.0f, 1.0f, 17, 9},
        FlashCase{"textDelay1", false, 1.0f, 1.0f, 9, 9},
        // An overshoot carried over would cut some of these periods to 2 frames.
        FlashCase{"textOvershoot", false, 0.3f, 1.0f, 3, 3},
        FlashCase{"imageZero", true, 0.0f, 1.0f, 1, 1}, FlashCase{"textZero", false, 0.0f, 1.0f, 1, 1},
        // Game time: half speed doubles the runs.
        FlashCase{"textSlowMotion", false, 1.0f, 0.5f, 17, 17}, FlashCase{"imageSlowMotion", true, 1.0f, 0.5f, 17, 9}),
    [](const auto& p) { return std::string(p.param.name); });

class FrameCounter : public TestWorld {
protected:
    Object* counter(const std::string& fields = "") {
        auto made = load(R"({"objects": [{"name": "fps", "position": [0.2, 0.3, 0], "screenText": {"text": "FPS"},
            "components": [{"type": "js_FPS", "fields": {)" + fields + "}}]}]}");
        return made.empty() ? nullptr : made[0];
    }
    static std::string text(Object* o) { return o->get<ScreenText>()->text; }
};

TEST_F(FrameCounter, ShowsTheMeanOfTheFrameRatesInTheTopRightCorner) {
    Object* fps = counter();
    ASSERT_NE(fps, nullptr);
    // 1/8 s, 1/8 s, 1/4 s: rates 8, 8 and 4, mean 6.67 shown as 7 (frames over time would be 6).
    frames(1, 0.125f);
    EXPECT_EQ(fps->transform().position(), glm::vec3(0.96f, 0.96f, 1.0f));
    frames(1, 0.125f);
    EXPECT_EQ(text(fps), "FPS") << "the scene's text holds until the first interval is over";
    frames(1, 0.25f);
    EXPECT_EQ(text(fps), "7");
    const auto& c = *fps->get<js_FPS>();
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.accum, 0.0f);
    EXPECT_EQ(c.timeleft, 0.5f);
    // Each interval starts afresh: 1/4 s frames give 4.
    frames(2, 0.25f);
    EXPECT_EQ(text(fps), "4");
}

TEST_F(FrameCounter, SlowMotionStillShowsTheRealRateButRefreshesLater) {
    Object* fps = counter(R"("updateInterval": 0.5)");
    ASSERT_NE(fps, nullptr);
    time().timeScale = 0.2f;
    frames(145);  // 0.48 s of game time
    EXPECT_EQ(text(fps), "FPS");
    frames(10);  // past 2.5 real seconds
    EXPECT_EQ(text(fps), "60");
}

TEST_F(FrameCounter, DoesNothingWithoutScreenText) {
    auto made = load(R"({"objects": [{"name": "fps", "position": [0.2, 0.3, 0],
        "components": [{"type": "js_FPS", "fields": {"updateInterval": 0.1}}]}]})");
    frames(30);
    auto& c = *made[0]->get<js_FPS>();
    EXPECT_FALSE(c.enabled());
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.timeleft, 0.0f);
    EXPECT_EQ(made[0]->transform().position(), glm::vec3(0.2f, 0.3f, 0.0f));
}

}  // namespace
}  // namespace pf::test
