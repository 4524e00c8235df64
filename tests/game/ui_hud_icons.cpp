// The HUD's icon buttons: every shipped skin draws them with the generated icon font (which the
// game's font check and its 3D text loader accept), and on the desktop the mouse resting on one
// shows its action as a translated label beside it, over everything, inside the screen; a finger
// on a button shows none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/core/Scene.h"
#include "platform/gui/Gui.h"
#include "platform/render/Font.h"
#include "platform/render/TrueType.h"
#include "support/GameRuns.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

using nlohmann::json;

const char* const kIconLetters = "MSR^e?<>X*";

class HudIconSkins : public TestWorld {};

TEST_F(HudIconSkins, EveryPaletteDrawsTheButtonsWithTheIconFont) {
    for (const char* name : {"skins/palette0.json", "skins/palette1.json", "skins/palette2.json"}) {
        SCOPED_TRACE(name);
        auto skin = Asset<Skin>::byName(name);
        ASSERT_TRUE(skin.ok()) << skin.error();
        for (const char* style : {"icon", "restart"}) {
            const GuiStyle* s = skin.value()->find(style);
            ASSERT_NE(s, nullptr) << style;
            ASSERT_FALSE(s->font.empty()) << style << " has no font of its own";
            const std::string file = content::resolve(s->font);
            ASSERT_FALSE(file.empty()) << s->font << " is not found";
            // The GUI hands ImGui only fonts that pass this check.
            auto checked = render::readTrueType(file);
            EXPECT_TRUE(checked.ok()) << checked.error();
            auto font = Asset<Font>::byName(s->font);
            ASSERT_TRUE(font.ok()) << font.error();
            for (const char* c = kIconLetters; *c; ++c)
                EXPECT_NE(font.value()->glyph(static_cast<char32_t>(*c)), nullptr) << s->font << " lacks " << *c;
        }
        EXPECT_NE(skin.value()->find("hint"), nullptr);
    }
}

// --- hover labels through the binary ---

const json kSeen = {{"T1", " "}, {"T2", " "}};

struct Box {
    float x, y, w, h;
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
};
Box boxOf(const json& r) { return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}; }
bool meet(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::vector<json> hints(const json& dump) {
    std::vector<json> out;
    for (const auto& w : dump["gui"])
        if (w["style"] == "hint") out.push_back(w);
    return out;
}

// The first button with that text in a dump of the third level at this size (the pointer
// untouched), found once per size.
Box buttonAt(const std::string& size, const std::string& text) {
    static std::map<std::string, json> dumps;
    if (!dumps.count(size)) dumps[size] = playDumps(kSeen, {}, {3}, 4, {"--scene", "2", "--size", size})[3];
    for (const auto& w : dumps[size]["gui"])
        if (w["kind"] == "button" && w["text"] == text) return boxOf(w["rect"]);
    ADD_FAILURE() << "no button \"" << text << "\" at " << size;
    return {0, 0, 0, 0};
}

std::string pointerAt(int frame, float x, float y) {
    return json({{"frame", frame}, {"pointer", {{"px", {x, y}}}}}).dump();
}

struct HoverCase {
    const char* size;
    const char* language;
    const char* button;
    const char* key;  // the English text of its label
};
const HoverCase kHovers[] = {
    {"1280x720", "German", "M", "Music"},
    {"1280x720", "Russian", "e", "Restart"},
    {"1280x720", "Turkish", "X", "Locked level"},
    {"1280x720", "English", "^", "Pause"},
    {"720x1280", "Polish", "R", "Rotation lock"},
    {"720x1280", "German", "?", "Random level"},
    {"720x1280", "French", "S", "Sound"},
    {"1080x2400", "Russian", "<", "Previous levels"},
    {"2400x1080", "Ukrainian", ">", "Next levels"},
};

class HoverLabel : public ::testing::TestWithParam<HoverCase> {};

TEST_P(HoverLabel, ShowsTheTranslatedActionBesideTheButton) {
    const HoverCase& c = GetParam();
    const Box b = buttonAt(c.size, c.button);
    const auto dumps = playDumps(kSeen, {pointerAt(5, b.cx(), b.cy())}, {3, 8}, 9,
                                 {"--scene", "2", "--size", c.size, "--language", c.language});
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(hints(dumps.at(3)).empty()) << "a label before the mouse came";
    const json& dump = dumps.at(8);
    const auto shown = hints(dump);
    ASSERT_EQ(shown.size(), 1u) << dump["gui"].dump();
    const auto dict = shippedDictionary(c.language);
    const auto it = dict.find(c.key);
    EXPECT_EQ(shown[0]["text"], it == dict.end() ? std::string(c.key) : it->second);
    EXPECT_EQ(dump["gui"].back(), shown[0]) << "drawn before other widgets, so under them";

    const float W = dump["display"]["width"], H = dump["display"]["height"];
    const Box l = boxOf(shown[0]["rect"]);
    EXPECT_TRUE(l.x >= 0 && l.y >= 0 && l.x + l.w <= W && l.y + l.h <= H) << "leaves the screen";
    EXPECT_FALSE(meet(l, b)) << "covers its button";
    // Towards the middle of the screen (across a column in landscape, over or under a row in
    // portrait), centred on the button as far as the screen's edge lets it.
    if (W > H) {
        EXPECT_TRUE(b.cx() < W / 2 ? l.x >= b.x + b.w : l.x + l.w <= b.x);
        EXPECT_NEAR(l.cy(), std::clamp(b.cy(), l.h / 2, H - l.h / 2), 1.0f);
    } else {
        EXPECT_TRUE(b.cy() > H / 2 ? l.y + l.h <= b.y : l.y >= b.y + b.h);
        EXPECT_NEAR(l.cx(), std::clamp(b.cx(), l.w / 2, W - l.w / 2), 1.0f);
    }
}

void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.language << " " << c.size << " \"" << c.button << "\""; }

std::string caseName(const ::testing::TestParamInfo<HoverCase>& i) {
    std::string button;
    for (const char* p = i.param.key; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) button += *p;
    return std::string(i.param.language) + "_" + i.param.size + "_" + button;
}
INSTANTIATE_TEST_SUITE_P(Hud, HoverLabel, ::testing::ValuesIn(kHovers), caseName);

TEST(HoverLabelPause, ThePauseButtonOffersToResumeWhileTheMenuIsOpen) {
    const Box b = buttonAt("1280x720", "^");
    const auto dumps = playDumps(kSeen,
                                 {pointerAt(3, b.cx(), b.cy()), json({{"frame", 6}, {"click", "^"}}).dump()},
                                 {5, 12}, 13, {"--scene", "2", "--size", "1280x720", "--language", "Spanish"});
    ASSERT_EQ(dumps.size(), 2u);
    const auto dict = shippedDictionary("Spanish");
    ASSERT_EQ(hints(dumps.at(5)).size(), 1u);
    EXPECT_EQ(hints(dumps.at(5))[0]["text"], dict.at("Pause"));
    ASSERT_EQ(hints(dumps.at(12)).size(), 1u);
    EXPECT_EQ(hints(dumps.at(12))[0]["text"], dict.at("Resume"));
}

TEST(HoverLabelTouch, AFingerShowsNoneAndTheMouseShowsItAgain) {
    // A locked level: tapping it does nothing, so the run stays on the same screen.
    const Box b = buttonAt("1280x720", "X");
    auto touch = [&](int frame, const char* phase) {
        return json({{"frame", frame}, {"touch", {{"id", 0}, {"phase", phase}, {"px", {b.cx(), b.cy()}}}}}).dump();
    };
    const auto dumps = playDumps(kSeen,
                                 {touch(5, "began"), touch(8, "ended"), pointerAt(14, b.cx() + 1, b.cy()),
                                  pointerAt(20, 640, 360)},
                                 {7, 11, 17, 23}, 24, {"--scene", "2", "--size", "1280x720", "--language", "German"});
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_TRUE(hints(dumps.at(7)).empty()) << "a finger held on the button";
    EXPECT_TRUE(hints(dumps.at(11)).empty()) << "after the finger left, where it left the pointer";
    ASSERT_EQ(hints(dumps.at(17)).size(), 1u) << "the mouse over the button";
    EXPECT_EQ(hints(dumps.at(17))[0]["text"], shippedDictionary("German").at("Locked level"));
    EXPECT_TRUE(hints(dumps.at(23)).empty()) << "the mouse moved off every button";
}

}  // namespace
}  // namespace pf::test
