// The three palettes: readable button text (WCAG contrast of at least 4.5:1 in every state,
// the HUD's grey "off" colour included) and skins and scene colours that match their palette.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/ui/js_colorPalette.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;
const std::string kContent = std::string(PF_SOURCE_DIR) + "/content";

json readJson(const std::string& name) { return json::parse(pf::test::readFile(kContent + "/" + name)); }

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const json& c) {
    return 0.2126 * channel(c[0].get<double>()) + 0.7152 * channel(c[1].get<double>()) +
           0.0722 * channel(c[2].get<double>());
}
double contrast(const json& a, const json& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
// A translucent background as seen over the camera's clear colour.
json over(const json& bg, const json& base) {
    const double a = bg.size() > 3 ? bg[3].get<double>() : 1.0;
    json out = json::array();
    for (int i = 0; i < 3; ++i) out.push_back(a * bg[i].get<double>() + (1 - a) * base[i].get<double>());
    return out;
}

TEST(Palettes, ButtonTextContrastInEveryStateAndPalette) {
    const json gray = {0.5, 0.5, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        const json palette = readJson("palettes/palette" + std::to_string(i) + ".json");
        const json skin = readJson("skins/palette" + std::to_string(i) + ".json");
        for (const char* style : {"button", "restart"}) {
            ASSERT_TRUE(skin["styles"].contains(style)) << i << " " << style;
            for (const char* state : {"normal", "hover", "active"}) {
                const json& st = skin["styles"][style][state];
                const json bg = over(st["backgroundColor"], palette["camera"]);
                EXPECT_GE(contrast(st["textColor"], bg), 4.5) << "palette " << i << " " << style << "." << state;
            }
        }
        const json normalBg = over(skin["styles"]["button"]["normal"]["backgroundColor"], palette["camera"]);
        EXPECT_GE(contrast(gray, normalBg), 4.5) << "palette " << i << ": the HUD's grey off state";
    }
}

TEST(Palettes, SceneColoursAndSkinsFollowTheirPalette) {
    const json ui = readJson("templates/base/ui.json");
    json fields;
    std::vector<std::string> hudSkins, selectorSkins, restartStyles;
    for (auto& o : ui["objects"])
        for (auto& c : o.value("components", json::array())) {
            if (c["type"] == "js_colorPalette") fields = c["fields"];
            if (c["type"] == "js_LevelRestart") hudSkins = c["fields"]["customSkin"].get<std::vector<std::string>>();
            if (c["type"] == "js_uiSliding") selectorSkins = c["fields"]["customSkin"].get<std::vector<std::string>>();
            if (c["type"] == "js_UiRestart")
                restartStyles = c["fields"]["customGuiStyle"].get<std::vector<std::string>>();
        }
    ASSERT_FALSE(fields.is_null());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fields["palettes"][i], "palettes/palette" + std::to_string(i) + ".json");
        const std::string skin = "skins/palette" + std::to_string(i) + ".json";
        ASSERT_EQ(hudSkins.size(), 3u);
        EXPECT_EQ(hudSkins[static_cast<std::size_t>(i)], skin);
        EXPECT_EQ(selectorSkins, hudSkins);
        EXPECT_EQ(restartStyles.at(static_cast<std::size_t>(i)), skin + "#restart");
    }
}

// Victory and defeat announcements read against the background and do not look alike.
TEST(Palettes, AnnouncementsReadAndDefeatHasItsOwnColour) {
    for (int i = 0; i < 3; ++i) {
        const json palette = readJson("palettes/palette" + std::to_string(i) + ".json");
        for (const char* key : {"announcement", "defeat"})
            EXPECT_GE(contrast(palette[key], palette["camera"]), 4.5) << "palette " << i << " " << key;
        double apart = 0;
        for (int ch = 0; ch < 3; ++ch)
            apart = std::max(apart, std::abs(palette["announcement"][ch].get<double>() - palette["defeat"][ch].get<double>()));
        EXPECT_GE(apart, 0.3) << "palette " << i << ": defeat looks like victory";
    }
}

}  // namespace

namespace pf::test {
namespace {

class PaletteFiles : public TestWorld {};

// The scene colours are the palette files' own, in their order.
TEST_F(PaletteFiles, TheComponentTakesItsColoursFromThePaletteFiles) {
    auto made = load(R"({"objects": [{"name": "Palette", "components": [{"type": "js_colorPalette", "fields":
        {"palettes": ["palettes/palette0.json", "palettes/palette1.json", "palettes/palette2.json"]}}]}]})");
    ASSERT_EQ(made.size(), 1u);
    frames(1);
    auto* p = made[0]->get<js_colorPalette>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->cameraColor.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const json file = ::readJson("palettes/palette" + std::to_string(i) + ".json");
        const auto at = static_cast<std::size_t>(i);
        const std::pair<const std::vector<Color>*, const char*> lists[] = {{&p->cameraColor, "camera"},
                                                                           {&p->AnnouncementColor, "announcement"},
                                                                           {&p->DefeatColor, "defeat"},
                                                                           {&p->BombsColor, "bombs"},
                                                                           {&p->pauseColor, "pause"},
                                                                           {&p->LevelNameColor, "levelName"}};
        for (auto [list, key] : lists)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ((*list)[at][c], file[key][c].get<float>()) << key << "[" << i << "]";
    }
}

TEST_F(PaletteFiles, ABadPaletteFileFailsTheLoadNamingIt) {
    const std::string dir = tempDir();
    std::filesystem::create_directories(dir + "/palettes");
    writeFile(dir + "/palettes/odd.json", R"({"name": "Odd", "camera": [0, 0, 0, 1], "buttonText": [1, 1, 1, 1]})");
    writeFile(dir + "/palettes/dim.json", R"({"camera": [0, 1e39, 0, 1]})");
    auto roots = content::roots();
    roots.insert(roots.begin(), dir);
    content::setRoots(roots);
    const std::pair<const char*, const char*> cases[] = {{"palettes/odd.json", "unknown key \"buttonText\""},
                                                         {"palettes/dim.json", "\"camera\": [1]: expected a finite"},
                                                         {"palettes/none.json", "palette \"palettes/none.json\""}};
    for (auto [file, mustSay] : cases) {
        auto made = buildObjects(json::parse(R"({"objects": [{"name": "P", "components": [{"type": "js_colorPalette",
            "fields": {"palettes": [")" + std::string(file) + R"("]}}]}]})"), "scene.json");
        ASSERT_FALSE(made) << file;
        EXPECT_NE(made.error().find(mustSay), std::string::npos) << made.error();
    }
}

}  // namespace
}  // namespace pf::test
