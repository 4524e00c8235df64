// The three palettes: readable button text (WCAG contrast of at least 4.5:1 in every state,
// the HUD's grey "off" colour included) and skins and scene colours that match their palette.
// Every text of the content reads at 4.5:1 against whatever may stand behind it (the background
// of each palette, the board, a white or a black piece), the board stands out from the background
// at 1.5:1, and the bomb icons as drawn read against the pixels around them.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "game/ui/js_colorPalette.h"
#include "support/Png.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;
// File names passed to readJson are relative to this folder of the source tree. Anything that
// lists the folder has to cut this prefix off again before reading.
const std::string kContent = std::string(PF_SOURCE_DIR) + "/content";

// Each call reads and parses the file anew and returns its own copy, so a caller may change the
// result. Malformed JSON throws, which fails the running test.
json readJson(const std::string& name) { return json::parse(pf::test::readFile(kContent + "/" + name)); }

// Undoes the sRGB curve for one component in 0..1: a straight line near black, a power above it.
// 0.5 becomes (0.555 / 1.055)^2.4, about 0.214.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The weights add up to 1, so white gives 1 and black 0. Alpha is not looked at: a translucent
// colour must go through over() first, or it counts as opaque.
double luminance(const json& c) {
    return 0.2126 * channel(c[0].get<double>()) + 0.7152 * channel(c[1].get<double>()) +
           0.0722 * channel(c[2].get<double>());
}
// The order of the arguments does not matter, as the lighter one is put on top. Equal colours give
// 1, the lowest result; white and black give 1.05 / 0.05 = 21.
double contrast(const json& a, const json& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
// A translucent background as seen over the camera's clear colour.
json over(const json& bg, const json& base) {
    // A colour of three components counts as opaque. The mix is made on the stored values, not on
    // linear light: black at alpha 0.8 over white gives 0.2 in each channel. The alpha of the base
    // is ignored and the result has none.
    const double a = bg.size() > 3 ? bg[3].get<double>() : 1.0;
    json out = json::array();
    for (int i = 0; i < 3; ++i) out.push_back(a * bg[i].get<double>() + (1 - a) * base[i].get<double>());
    return out;
}

json palette(int i) { return readJson("palettes/palette" + std::to_string(i) + ".json"); }
json materialColour(const std::string& name) { return readJson("materials/" + name + ".json")["color"]; }

// What may stand behind a text in palette i: its background, the board and the two pieces.
std::vector<std::pair<std::string, json>> behind(int i) {
    // ThreeDTextsReadOverWhatMayBeBehindThem compares with the label "background", so renaming it
    // here would make that test skip its bomb icon and level number rows without failing.
    return {{"background", palette(i)["camera"]},
            {"board", materialColour("board")},
            {"white piece", materialColour("checker_white")},
            {"black piece", materialColour("checker_black")}};
}

// Every content file with objects (templates and scenes), by name.
std::vector<std::pair<std::string, json>> contentDocuments() {
    std::vector<std::pair<std::string, json>> out;
    for (const char* dir : {"templates", "scenes"})
        for (auto& e : std::filesystem::recursive_directory_iterator(kContent + "/" + dir))
            if (e.path().extension() == ".json") {
                // The path is made relative to the content folder because readJson puts that
                // folder in front again. It also names the file in failure messages.
                const std::string rel = std::filesystem::relative(e.path(), kContent).string();
                out.emplace_back(rel, readJson(rel));
            }
    // Directory iteration has no fixed order; sorting keeps the failures in the same order on
    // every machine.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}
// Walks the tree depth first, calling fn for an object's components before going into its
// children, with a path such as file/Parent/Child. Missing lists count as empty, which ends the
// recursion. The component handed to fn lives in a temporary copy, so fn must not keep a reference
// to it.
void eachComponent(const json& objects, const std::string& path,
                   const std::function<void(const std::string&, const json&)>& fn) {
    for (auto& o : objects) {
        const std::string p = path + "/" + o.value("name", "?");
        for (auto& c : o.value("components", json::array())) fn(p, c);
        eachComponent(o.value("children", json::array()), p, fn);
    }
}

// Neither colour goes through over(), so an alpha in the material or the palette file has no
// effect on this ratio.
TEST(Palettes, BoardStandsOutFromTheBackground) {
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(contrast(materialColour("board"), palette(i)["camera"]), 1.5) << palette(i)["name"];
}

// GUI texts of the content: panel titles and bodies on their box, and every style written out in
// a component (buttons of panels and sequences, the defeat's reason line) on its own background,
// each laid over whatever may be behind it.
TEST(Palettes, EveryGuiTextOfTheContentReadsOverWhatMayBeBehindIt) {
    // Counts comparisons, not texts: each text adds 12, three palettes times four backings.
    int checked = 0;
    for (auto& [file, doc] : contentDocuments())
        eachComponent(doc.value("objects", json::array()), file, [&, &file = file](const std::string& at, const json& c) {
            const json fields = c.value("fields", json::object());
            // A null bg means the style names no background, so the text is compared with the bare
            // colour behind it. An opaque bg hides that colour and gives the same ratio over all
            // four.
            auto check = [&](const std::string& what, const json& text, const json& bg) {
                for (int i = 0; i < 3; ++i)
                    for (auto& [name, colour] : behind(i)) {
                        const json seen = bg.is_null() ? colour : over(bg, colour);
                        EXPECT_GE(contrast(text, seen), 4.5)
                            << at << " " << what << ", palette " << palette(i)["name"] << ", over the " << name;
                        ++checked;
                    }
            };
            // Title and body are both drawn on the box, so the title is held against the body
            // style's background and not its own. The early return keeps the loop below from
            // checking the same styles a second time by their own backgrounds.
            if (c["type"] == "js_panelBox") {
                const json& box = fields["style"]["normal"];
                check("body", box["textColor"], box["backgroundColor"]);
                if (fields.contains("titleStyle")) check("title", fields["titleStyle"]["normal"]["textColor"], box["backgroundColor"]);
                return;
            }
            for (auto& [key, style] : fields.items()) {
                // Styles are recognised by their shape, an object with a "normal" state, so a new
                // style field is covered whatever its name. Other fields are passed over.
                if (!style.is_object() || !style.contains("normal")) continue;
                for (const char* state : {"normal", "hover", "active"})
                    if (style.contains(state) && style[state].contains("textColor"))
                        check(key + "." + state, style[state]["textColor"], style[state].value("backgroundColor", json()));
            }
        });
    // Without this the test would pass with nothing compared, for instance after a rename of the
    // keys it looks for.
    EXPECT_GT(checked, 0);
}

// The 3D texts: the announcement (victory, defeat, restarting) may cross the board and carries a
// plate in the background colour; the pause texts stand on the menu's backdrop; the bomb icons and
// the level number stand beside the board, on the background.
TEST(Palettes, ThreeDTextsReadOverWhatMayBeBehindThem) {
    // If the announcement has no backing this stays 0, the plate below becomes fully transparent,
    // and the victory and defeat colours must then read directly on the board and on both pieces.
    double backing = 0;
    const json ui = readJson("templates/base/ui.json"), menu = readJson("templates/base/pause_menu.json");
    for (auto& o : ui["objects"])
        if (o["name"] == "Announcement") backing = o["text"].value("backing", 0.0);
    const json backdrop = materialColour("pause_backdrop");
    json version;
    for (auto& o : menu["objects"][0]["children"])
        if (o["name"] == "VersionText") version = o["text"]["color"];
    // The version colour comes from a search by name among the first menu object's direct
    // children; a renamed or moved object stops the test here.
    ASSERT_FALSE(version.is_null());
    for (int i = 0; i < 3; ++i) {
        const json p = palette(i);
        json plate = p["camera"];
        // The plate takes its colour from the camera and its alpha from the announcement, whatever
        // alpha the camera colour carries. With a backing of 0.75, a camera channel of 0 over a
        // white piece is seen as 0.25.
        plate[3] = backing;
        struct Row {
            const char* what;
            json colour;
            json layer;  // what the text lies on, over what is behind it (null: nothing)
            // True compares the text with all four backings, false with the palette's background
            // alone.
            bool overBoard;
        };
        // Four rows with four backings and two with one make 18 comparisons a palette. The version
        // colour is the same in every round, so that one colour has to suit all three palettes.
        const Row rows[] = {{"victory", p["announcement"], plate, true},
                            {"defeat", p["defeat"], plate, true},
                            {"pause", p["pause"], backdrop, true},
                            {"version", version, backdrop, true},
                            {"bomb icons", p["bombs"], json(), false},
                            {"level number", p["levelName"], json(), false}};
        for (const Row& r : rows)
            for (auto& [name, colour] : behind(i)) {
                if (!r.overBoard && name != "background") continue;
                const json seen = r.layer.is_null() ? colour : over(r.layer, colour);
                EXPECT_GE(contrast(r.colour, seen), 4.5) << p["name"] << " " << r.what << " over the " << name;
            }
    }
}

TEST(Palettes, ButtonTextContrastInEveryStateAndPalette) {
    // This grey is written out here and not read from the content, so it has to be kept equal to
    // the HUD's off colour by hand.
    const json gray = {0.5, 0.5, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        // This local hides the palette() function for the rest of the loop body; behind(i) still
        // calls the function.
        const json palette = readJson("palettes/palette" + std::to_string(i) + ".json");
        const json skin = readJson("skins/palette" + std::to_string(i) + ".json");
        for (const char* style : {"button", "restart"}) {
            // The skin is const, so a lookup with [] cannot add a missing key; the style must be
            // known to exist before its states are read.
            ASSERT_TRUE(skin["styles"].contains(style)) << i << " " << style;
            for (const char* state : {"normal", "hover", "active"}) {
                const json& st = skin["styles"][style][state];
                const json bg = over(st["backgroundColor"], palette["camera"]);
                EXPECT_GE(contrast(st["textColor"], bg), 4.5) << "palette " << i << " " << style << "." << state;
            }
        }
        const json normalBg = over(skin["styles"]["button"]["normal"]["backgroundColor"], palette["camera"]);
        // The grey's luminance is about 0.214, so even white behind it gives only 1.05 / 0.264,
        // about 3.98. The check can pass only on a nearly black button, of luminance up to about
        // 0.0087.
        EXPECT_GE(contrast(gray, normalBg), 4.5) << "palette " << i << ": the HUD's grey off state";
        // A level's stars lie on its button in any state, and the stars of the last victory on the
        // ending panel's box colour, which may cross the board and the pieces.
        ASSERT_TRUE(skin["styles"].contains("stars")) << i;
        // One star colour has to pass seven comparisons in each palette: three button states over
        // the background, then the box over four backings.
        const json& star = skin["styles"]["stars"]["normal"]["textColor"];
        for (const char* state : {"normal", "hover", "active"})
            EXPECT_GE(contrast(star, over(skin["styles"]["button"][state]["backgroundColor"], palette["camera"])), 4.5)
                << "palette " << i << ": stars on a level button, " << state;
        for (auto& [name, colour] : behind(i))
            EXPECT_GE(contrast(star, over(skin["styles"]["box"]["normal"]["backgroundColor"], colour)), 4.5)
                << "palette " << i << ": stars on the box colour over the " << name;
    }
}

TEST(Palettes, SceneColoursAndSkinsFollowTheirPalette) {
    const json ui = readJson("templates/base/ui.json");
    json fields;
    std::vector<std::string> hudSkins, selectorSkins, restartStyles;
    // Only components of the top-level objects are looked at, and if a type occurs twice the last
    // one wins.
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
        // One index selects from all these lists, so their order matters as much as their content:
        // entry 1 must be palette1.json in the palettes, in both skin lists and, with "#restart"
        // added, in the restart styles.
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
        // The largest difference in a single channel, alpha left out. Contrast would not do here,
        // since two different hues can have the same luminance. (1, 0.8, 0.2) and (1, 0.3, 0.2)
        // are 0.5 apart.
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
        // The leading :: picks the helper at the top of the file, whatever pf::test may declare
        // under that name.
        const json file = ::readJson("palettes/palette" + std::to_string(i) + ".json");
        const auto at = static_cast<std::size_t>(i);
        const std::pair<const std::vector<Color>*, const char*> lists[] = {{&p->cameraColor, "camera"},
                                                                           {&p->AnnouncementColor, "announcement"},
                                                                           {&p->DefeatColor, "defeat"},
                                                                           {&p->BombsColor, "bombs"},
                                                                           {&p->pauseColor, "pause"},
                                                                           {&p->LevelNameColor, "levelName"}};
        // All four components are compared, so each of these keys needs an alpha in the palette
        // file.
        for (auto [list, key] : lists)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ((*list)[at][c], file[key][c].get<float>()) << key << "[" << i << "]";
    }
}

TEST_F(PaletteFiles, ABadPaletteFileFailsTheLoadNamingIt) {
    const std::string dir = tempDir();
    std::filesystem::create_directories(dir + "/palettes");
    writeFile(dir + "/palettes/odd.json", R"({"name": "Odd", "camera": [0, 0, 0, 1], "buttonText": [1, 1, 1, 1]})");
    // 1e39 is a valid double, so the JSON parses, but it is beyond the largest float, about
    // 3.4e38. The expected message names the element, [1].
    writeFile(dir + "/palettes/dim.json", R"({"camera": [0, 1e39, 0, 1]})");
    auto roots = content::roots();
    // The temporary folder goes in front of the existing roots, which stay in the list so that the
    // shipped content can still be found.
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

namespace pf::test {
namespace {

// Pixels are stored row by row, four bytes each: in an image 1280 wide, (10, 2) starts at (2 *
// 1280 + 10) * 4 = 10280. Nothing is range checked, so callers must clamp x and y.
double pixelLuminance(const Image& img, int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.w) + static_cast<std::size_t>(x)) * 4;
    const json c = {img.px[at] / 255.0, img.px[at + 1] / 255.0, img.px[at + 2] / 255.0};
    return luminance(c);
}

// The bomb icons as drawn, in each palette and both orientations: the icon's own pixels against
// the median of the ring of pixels around its box, which is what stands behind it.
TEST(PaletteRender, BombIconsReadAgainstThePixelsAroundThem) {
    std::set<int> palettes;
    // Tries seeds until each palette has come up, at most 12 of them. The condition is tested
    // between seeds, so a seed that has begun is run in both orientations.
    for (int seed = 0; seed < 12 && palettes.size() < 3; ++seed)
        for (const char* size : {"1280x720", "720x1280"}) {
            const std::string dir = tempDir();
            writeFile(dir + "/settings.json", R"({"T1": " ", "T2": " "})");
            auto r = runGame({"--headless", "--data-dir", dir, "--scene", "2", "--seed", std::to_string(seed), "--frames",
                              "90", "--size", size, "--screenshot", dir + "/shot.png"});
            // A machine that cannot create a GL context skips the test; this has to come before
            // the status check, which would report it as a failure.
            if (r.status == 2 && r.output.find("GL context") != std::string::npos) GTEST_SKIP() << r.output;
            ASSERT_EQ(r.status, 0) << r.output;
            const json fields = dumpFields(r.dump, "Palette", "js_colorPalette");
            ASSERT_FALSE(fields.is_null());
            const int index = fields["ActivePaletteIndex"];
            palettes.insert(index);
            const json* icons = nullptr;
            for (auto& o : r.dump["objects"])
                if (o["path"] == "_Varnholt/3DBombs") icons = &o;
            ASSERT_NE(icons, nullptr);
            const Image img = readPng(dir + "/shot.png");
            ASSERT_GT(img.w, 0);
            const json& box = (*icons)["screenRect"];
            // The box is cut to the image and its far edges are inclusive: x = 100.6 with a width
            // of 50 covers columns 100 to 150. Icons wholly off the screen end up with x0 >= x1 or
            // y0 >= y1 and fail the two assertions below.
            const int x0 = std::max(0, static_cast<int>(box[0].get<double>())), y0 = std::max(0, static_cast<int>(box[1].get<double>()));
            const int x1 = std::min(img.w - 1, static_cast<int>(box[0].get<double>() + box[2].get<double>()));
            const int y1 = std::min(img.h - 1, static_cast<int>(box[1].get<double>() + box[3].get<double>()));
            ASSERT_LT(x0, x1);
            ASSERT_LT(y0, y1);
            std::vector<double> ring;
            constexpr int kRing = 4;
            // Collects a frame four pixels wide, narrower where the screen ends. A 50 by 20 pixel
            // box away from the edges gives 58 * 28 - 50 * 20 = 624 pixels.
            for (int y = std::max(0, y0 - kRing); y <= std::min(img.h - 1, y1 + kRing); ++y)
                for (int x = std::max(0, x0 - kRing); x <= std::min(img.w - 1, x1 + kRing); ++x)
                    if (x < x0 || x > x1 || y < y0 || y > y1) ring.push_back(pixelLuminance(img, x, y));
            ASSERT_FALSE(ring.empty());
            // Puts only the middle element in its sorted place, which is all the median needs; the
            // ring must not be empty. A median is not moved by a few odd pixels where something
            // else crosses the ring.
            std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end());
            const double around = ring[ring.size() / 2];
            double best = 1.0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    double a = pixelLuminance(img, x, y), b = around;
                    if (a < b) std::swap(a, b);
                    // The best pixel counts, not the average, because the box also holds gaps and
                    // softened edges that are close to the background.
                    best = std::max(best, (a + 0.05) / (b + 0.05));
                }
            EXPECT_GE(best, 4.5) << "palette " << index << " at " << size;
        }
    // Fails if the seeds tried never showed one of the palettes, since its icons would then have
    // gone unchecked.
    EXPECT_EQ(palettes.size(), 3u);
}

}  // namespace
}  // namespace pf::test
