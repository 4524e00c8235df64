// The three palettes: readable button text (WCAG contrast of at least 4.5:1 in every state,
// the HUD's grey "off" colour included) and skins and scene colours that match their palette.
#include <gtest/gtest.h>

#include <cmath>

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
    const std::pair<const char*, const char*> lists[] = {{"cameraColor", "camera"},
                                                         {"AnnouncementColor", "announcement"},
                                                         {"DefeatColor", "defeat"},
                                                         {"BombsColor", "bombs"},
                                                         {"pauseColor", "pause"},
                                                         {"LevelNameColor", "levelName"}};
    for (int i = 0; i < 3; ++i) {
        const json palette = readJson("palettes/palette" + std::to_string(i) + ".json");
        for (auto [field, key] : lists) EXPECT_EQ(fields[field][i], palette[key]) << field << "[" << i << "]";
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
