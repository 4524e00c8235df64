// The level strip: which text, colour and scene each button has, paging, and its layout.
#include <gtest/gtest.h>

#include "game/levels/js_uiSliding.h"

namespace {

using C = js_uiSliding::ButtonColour;

// Inputs and expected result of one button. Labels count from 1 and scenes from 0, so label 3
// loads scene 2; a button that loads nothing has scene -1.
struct ButtonCase {
    const char* name;
    int label, levelCount, progress, loaded;
    bool first, second;
    std::string text;
    C colour;
    int scene;
};

class LevelButtonRows : public ::testing::TestWithParam<ButtonCase> {};

// Several rows can fit the same input and the earliest decides. Label 7 with progress 5, scene 6
// loaded and the first flag set fits both yellow and green, and has to come out yellow.
TEST_P(LevelButtonRows, FirstMatchingRowApplies) {
    const auto& c = GetParam();
    auto b = js_uiSliding::LevelButtonFor(c.label, c.levelCount, c.progress, c.loaded, c.first, c.second);
    EXPECT_EQ(b.text, c.text);
    EXPECT_EQ(b.colour, c.colour);
    EXPECT_EQ(b.scene, c.scene);
}

// With progress 5, labels 1 to 5 are cleared, 6 is the first uncleared level, 7 and 8 are the two
// previews, and from 9 on the buttons are locked.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelButtonRows,
    ::testing::Values(
        ButtonCase{"beyond_last_level_is_empty", 13, 12, 0, 0, false, false, "", C::Skin, -1},
        ButtonCase{"cleared_other", 3, 20, 5, 0, false, false, "3", C::Skin, 2},
        ButtonCase{"cleared_loaded_is_blue", 3, 20, 5, 2, false, false, "3", C::Blue, 2},
        ButtonCase{"locked", 10, 20, 5, 0, false, false, "X", C::Skin, -1},
        // The lock row comes before the loaded-level rows.
        ButtonCase{"locked_even_when_loaded", 10, 20, 5, 9, false, false, "X", C::Skin, -1},
        ButtonCase{"loaded_at_progress_is_blue", 6, 20, 5, 5, false, false, "6", C::Blue, 5},
        ButtonCase{"loaded_preview_is_yellow", 7, 20, 5, 6, false, false, "7", C::Yellow, 6},
        ButtonCase{"loaded_preview_yellow_before_green", 7, 20, 5, 6, true, false, "7", C::Yellow, 6},
        ButtonCase{"first_preview_cleared_is_green", 7, 20, 5, 0, true, false, "7", C::Green, 6},
        ButtonCase{"second_preview_cleared_is_green", 8, 20, 5, 0, false, true, "8", C::Green, 7},
        // A flag only colours its own slot.
        ButtonCase{"second_flag_not_for_first_slot", 7, 20, 5, 0, false, true, "7", C::Gray, 6},
        ButtonCase{"first_uncleared_is_gray", 6, 20, 5, 0, false, false, "6", C::Gray, 5},
        ButtonCase{"uncleared_preview_is_gray", 8, 20, 5, 0, false, false, "8", C::Gray, 7}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct Page {
    std::vector<std::string> texts;
    std::vector<C> colours;
};

// Builds the five buttons of a page by asking for consecutive labels, so the tests below can
// compare a whole page at once.
Page page(int start, int levelCount, int progress, int loaded, bool first = false, bool second = false) {
    Page p;
    for (int i = 0; i < 5; ++i) {
        auto b = js_uiSliding::LevelButtonFor(start + i, levelCount, progress, loaded, first, second);
        p.texts.push_back(b.text);
        p.colours.push_back(b.colour);
    }
    return p;
}

// Progress 0 opens three labels: 1, blue because its scene 0 is loaded, and the previews 2 and 3.
TEST(LevelPages, FirstLaunch) {
    EXPECT_EQ(js_uiSliding::PageStart(1), 1);
    Page p = page(1, 20, 0, 0);
    EXPECT_EQ(p.texts, (std::vector<std::string>{"1", "2", "3", "X", "X"}));
    EXPECT_EQ(p.colours, (std::vector<C>{C::Blue, C::Gray, C::Gray, C::Skin, C::Skin}));
}

// Progress 7 opens labels up to 10, so the second preview falls on the next page, alone before
// four locked buttons.
TEST(LevelPages, ResumedAtProgressSeven) {
    // Scene 7 is label 8: its page starts at 5.
    ASSERT_EQ(js_uiSliding::PageStart(8), 5);
    Page p = page(5, 20, 7, 7);
    EXPECT_EQ(p.texts, (std::vector<std::string>{"5", "6", "7", "8", "9"}));
    EXPECT_EQ(p.colours, (std::vector<C>{C::Skin, C::Skin, C::Skin, C::Blue, C::Gray}));
    Page next = page(js_uiSliding::NextPage(5, 20), 20, 7, 7);
    EXPECT_EQ(next.texts, (std::vector<std::string>{"10", "X", "X", "X", "X"}));
    EXPECT_EQ(next.colours[0], C::Gray);
    // Playing scene 8 ahead of the progress.
    EXPECT_EQ(page(5, 20, 7, 8).colours[4], C::Yellow);
}

// Labels 13 to 15 lie beyond the 12 levels and stay blank. The next page would start at 16, also
// beyond them, so the arrow keeps the page at 11.
TEST(LevelPages, LastPagePartlyEmpty) {
    Page p = page(11, 12, 12, 11);
    EXPECT_EQ(p.texts, (std::vector<std::string>{"11", "12", "", "", ""}));
    EXPECT_EQ(js_uiSliding::NextPage(11, 12), 11);
}

// Pages start at multiples of five, except the first, which starts at 1 because there is no label
// 0. Levels 1 to 4 give 1, 5 to 9 give 5, and 21 gives 20.
TEST(LevelPages, StartPageOfEachLevel) {
    const std::vector<std::pair<int, int>> cases{{1, 1}, {4, 1}, {5, 5}, {9, 5}, {10, 10}, {14, 10}, {15, 15}, {21, 20}};
    for (auto [a, start] : cases) EXPECT_EQ(js_uiSliding::PageStart(a), start) << "level " << a;
}

// An arrow moves by five labels from wherever the page starts, so both 1, 6, 11 and 5, 10, 15
// occur. Forward is refused if the new start would exceed the level count: 15 goes to 20, but 16
// stays since 21 is too far. Backward stops at 1, so 5 goes to 1 and not to 0.
TEST(LevelPages, Arrows) {
    EXPECT_EQ(js_uiSliding::NextPage(1, 20), 6);
    EXPECT_EQ(js_uiSliding::NextPage(6, 20), 11);
    EXPECT_EQ(js_uiSliding::NextPage(11, 20), 16);
    EXPECT_EQ(js_uiSliding::NextPage(16, 20), 16);
    EXPECT_EQ(js_uiSliding::NextPage(5, 20), 10);
    EXPECT_EQ(js_uiSliding::NextPage(15, 20), 20);
    EXPECT_EQ(js_uiSliding::PreviousPage(6), 1);
    EXPECT_EQ(js_uiSliding::PreviousPage(5), 1);
    EXPECT_EQ(js_uiSliding::PreviousPage(10), 5);
    EXPECT_EQ(js_uiSliding::PreviousPage(1), 1);
}

// k is the position along the strip in button lengths and may be a fraction, which leaves a gap
// before the random button. W and H are the screen size.
struct SlotCase {
    const char* name;
    float k;
    bool landscape;
    float W, H;
    pf::Rect expected;
};

class SelectorSlots : public ::testing::TestWithParam<SlotCase> {};

// The strip starts 10 pixels from the edge and advances by bttnH per unit of k, downwards in
// landscape and to the right in portrait. Landscape k = 8.5 gives y = 10 + 8.5 * 97.2 = 836.2;
// portrait k = 7.25 gives x = 10 + 7.25 * 124.2 = 910.45. The other coordinate stays the same for
// each slot of an orientation.
TEST_P(SelectorSlots, Rect) {
    const auto& c = GetParam();
    pf::Rect r = js_uiSliding::SlotRect(c.k, c.landscape, c.W, c.H);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
}

// Landscape 1920 x 1080: bttnH 97.2, bttnW 230.4, a column at x = 1643.52.
// Portrait 1080 x 1920: bttnH 124.2 (the width), bttnW 144 (the height), a row at y = 154.
INSTANTIATE_TEST_SUITE_P(
    Layout, SelectorSlots,
    ::testing::Values(SlotCase{"landscape_random", 8.5f, true, 1920, 1080, {1643.52f, 836.2f, 230.4f, 97.2f}},
                      SlotCase{"landscape_prev", 1.0f, true, 1920, 1080, {1643.52f, 107.2f, 230.4f, 97.2f}},
                      SlotCase{"landscape_next", 7.0f, true, 1920, 1080, {1643.52f, 690.4f, 230.4f, 97.2f}},
                      SlotCase{"landscape_level0", 2.0f, true, 1920, 1080, {1643.52f, 204.4f, 230.4f, 97.2f}},
                      SlotCase{"landscape_level4", 6.0f, true, 1920, 1080, {1643.52f, 593.2f, 230.4f, 97.2f}},
                      SlotCase{"portrait_random", 7.25f, false, 1080, 1920, {910.45f, 154.0f, 124.2f, 144.0f}},
                      SlotCase{"portrait_prev", 0.0f, false, 1080, 1920, {10.0f, 154.0f, 124.2f, 144.0f}},
                      SlotCase{"portrait_next", 6.0f, false, 1080, 1920, {755.2f, 154.0f, 124.2f, 144.0f}},
                      SlotCase{"portrait_level0", 1.0f, false, 1080, 1920, {134.2f, 154.0f, 124.2f, 144.0f}},
                      SlotCase{"portrait_level4", 5.0f, false, 1080, 1920, {631.0f, 154.0f, 124.2f, 144.0f}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The second argument is the highest value allowed and is itself kept: with 8, a stored 8 stays, 9
// and 1000 become 8, and -3 becomes 0.
TEST(StoredProgress, ClampedIntoSceneRange) {
    const std::vector<std::pair<int, int>> cases{{-3, 0}, {0, 0}, {5, 5}, {8, 8}, {9, 8}, {1000, 8}};
    for (auto [stored, expected] : cases) EXPECT_EQ(js_uiSliding::ClampedProgress(stored, 8), expected) << stored;
}

}  // namespace
