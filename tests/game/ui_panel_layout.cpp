// Layout of the shipped panels through the game binary, in every language and screen shape: a
// panel's texts stay inside its box, clear of its buttons, and fit their rects with the real font;
// no panel covers the victory button. Also the rule by which the texts give way to the buttons.
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <map>

#include "game/ui/js_panelBox.h"
#include "platform/gui/GuiFit.h"
#include "support/TestWorld.h"
#include "support/GameRuns.h"
#include "support/GuiFont.h"

namespace pf::test {
namespace {

using nlohmann::json;

const char* const kSizes[] = {"1280x720", "720x1280", "1920x1080", "1080x2340"};

Rect rectOf(const json& w) {
    return {w["rect"][0].get<float>(), w["rect"][1].get<float>(), w["rect"][2].get<float>(), w["rect"][3].get<float>()};
}
bool meet(const Rect& a, const Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.overlaps(b);
}
bool inside(const Rect& in, const Rect& out) {
    constexpr float e = 0.5f;
    return in.x >= out.x - e && in.y >= out.y - e && in.x + in.w <= out.x + out.w + e && in.y + in.h <= out.y + out.h + e;
}
std::string str(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

// One shown panel as the dump has it: its box, title and body labels, buttons and their styles.
struct Shown {
    std::string path;
    Rect box;
    struct Text {
        std::string what, text;
        Rect rect;
        GuiStyle style;
    };
    std::vector<Text> labels, buttons;
};

GuiStyle styleOf(const json& f, float scale) {
    GuiStyle s;
    s.fontSize = f["fontSize"].get<float>() * scale;
    s.padding = f["padding"].get<float>();
    s.wordWrap = f["wordWrap"].get<bool>();
    return s;
}

// Panels whose object is shown, matched to this frame's widgets by their texts; a label's box is
// the last box drawn before it.
std::vector<Shown> shownPanels(const json& dump, std::string* problem) {
    const auto& gui = dump["gui"];
    const float W = dump["display"]["width"], H = dump["display"]["height"];
    const float scale = W > H ? 1.0f : std::min(1.0f, W / H);
    auto find = [&](const std::string& kind, const std::string& text) -> int {
        for (std::size_t i = 0; i < gui.size(); ++i)
            if (gui[i]["kind"] == kind && gui[i]["text"] == text) return static_cast<int>(i);
        return -1;
    };
    std::vector<Shown> out;
    for (auto& o : dump["objects"]) {
        if (!o["activeInHierarchy"].get<bool>()) continue;
        for (auto& c : o["components"]) {
            if (c["type"] != "js_panelBox") continue;
            const json& f = c["fields"];
            Shown p;
            p.path = o["path"];
            int first = -1;
            for (auto [name, styleName] : {std::pair{"title", "titleStyle"}, std::pair{"text", "style"}}) {
                const std::string text = f[name];
                if (text.empty()) continue;
                const int at = find("label", text);
                if (at < 0) {
                    *problem = p.path + ": no label \"" + text + "\" drawn";
                    return {};
                }
                if (first < 0) first = at;
                p.labels.push_back({name, text, rectOf(gui[at]), styleOf(f[styleName], scale)});
            }
            int boxAt = first;
            while (boxAt >= 0 && gui[boxAt]["kind"] != "box") --boxAt;
            if (boxAt < 0) {
                *problem = p.path + ": no box drawn before its texts";
                return {};
            }
            p.box = rectOf(gui[boxAt]);
            for (auto& b : dump["objects"]) {
                const std::string bp = b["path"];
                if (!b["activeInHierarchy"].get<bool>() || bp.rfind(p.path + "/", 0) != 0) continue;
                for (auto& bc : b["components"]) {
                    if (bc["type"] != "js_panelButton") continue;
                    const std::string text = bc["fields"]["text"];
                    const int at = find("button", text);
                    if (at < 0) {
                        *problem = bp + ": no button \"" + text + "\" drawn";
                        return {};
                    }
                    p.buttons.push_back({bp, text, rectOf(gui[at]), styleOf(bc["fields"]["style"], scale)});
                }
            }
            out.push_back(p);
        }
    }
    return out;
}

struct Case {
    std::string language, size;
};
std::string caseName(const ::testing::TestParamInfo<Case>& i) { return i.param.language + "_" + i.param.size; }
std::vector<Case> cases() {
    std::vector<Case> out;
    for (auto& l : shippedLanguages())
        for (const char* s : kSizes) out.push_back({l, s});
    return out;
}

class PanelLayout : public test::WithGuiFont<::testing::TestWithParam<Case>> {
protected:
    std::string tr(const std::string& english) {
        auto it = dict_.find(english);
        return it == dict_.end() ? english : it->second;
    }
    std::string click(int frame, const std::string& english) {
        return json({{"frame", frame}, {"click", tr(english)}}).dump();
    }

    // Plays the script in a fresh data folder and returns the dumps of the frames asked for.
    std::map<int, json> play(const json& stored, std::vector<std::string> lines, std::vector<int> dumpAt, int frames,
                             std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--size", GetParam().size, "--language", GetParam().language});
        return playDumps(stored, std::move(lines), dumpAt, frames, extra);
    }

    // Checks every shown panel of a dump; returns how many were shown.
    std::size_t check(const json& dump, const std::string& when) {
        std::string problem;
        const auto panels = shownPanels(dump, &problem);
        EXPECT_TRUE(problem.empty()) << when << ": " << problem;
        const float H = dump["display"]["height"];
        for (const Shown& p : panels) {
            const std::string at = when + ", " + p.path;
            for (const auto& l : p.labels) {
                EXPECT_TRUE(inside(l.rect, p.box)) << at << ": " << l.what << " " << str(l.rect) << " leaves the box "
                                                   << str(p.box);
                for (const auto& b : p.buttons)
                    EXPECT_FALSE(meet(l.rect, b.rect))
                        << at << ": " << l.what << " " << str(l.rect) << " runs under \"" << b.text << "\" " << str(b.rect);
            }
            for (const auto& b : p.buttons)
                EXPECT_TRUE(inside(b.rect, p.box)) << at << ": button \"" << b.text << "\" leaves the box";
            auto all = p.labels;
            all.insert(all.end(), p.buttons.begin(), p.buttons.end());
            for (const auto& t : all) {
                const GuiTextFit fit = fitGuiText(t.text, t.rect, t.style, H, imguiTextMeasure(font_));
                EXPECT_TRUE(fit.fits) << at << ": \"" << t.text << "\" overflows " << str(t.rect) << " even at "
                                      << fit.size << " px";
            }
        }
        return panels.size();
    }

    void SetUp() override { dict_ = shippedDictionary(GetParam().language); }
    std::map<std::string, std::string> dict_;
};

const json kSeen = {{"T1", " "}, {"T2", " "}};

TEST_P(PanelLayout, FirstLaunchTutorialPanels) {
    // Panel 1 at frame 5, panel 2 after the first "Next", panel 3 after the second.
    auto d = play(nullptr, {click(10, "Next"), click(20, "Next")}, {5, 15, 25}, 30);
    for (int f : {5, 15, 25}) {
        ASSERT_TRUE(d.count(f)) << "frame " << f;
        EXPECT_EQ(check(d[f], "frame " + std::to_string(f)), 1u) << "frame " << f;
    }
}

TEST_P(PanelLayout, SecondLevelTutorialPanel) {
    auto d = play(json{{"T1", " "}}, {}, {5}, 10, {"--scene", "1"});
    ASSERT_TRUE(d.count(5));
    EXPECT_EQ(check(d[5], "level 2"), 1u);
}

TEST_P(PanelLayout, DialogPanels) {
    // The credits and reset dialogs from the pause menu, the exit panel from the back key.
    const std::string back = json({{"frame", 10}, {"down", "Back"}}).dump();
    const std::string backUp = json({{"frame", 11}, {"up", "Back"}}).dump();
    auto exit = play(kSeen, {back, backUp}, {15}, 20);
    auto credits = play(kSeen, {click(10, "^"), click(20, "Credits")}, {30}, 35);
    auto reset = play(kSeen, {click(10, "^"), click(20, "Reset Progress")}, {30}, 35);
    for (auto [d, f, what] : {std::tuple{&exit, 15, "exit"}, std::tuple{&credits, 30, "credits"},
                              std::tuple{&reset, 30, "reset"}}) {
        ASSERT_TRUE(d->count(f)) << what;
        EXPECT_EQ(check((*d)[f], what), 1u) << what;
    }
}

TEST_P(PanelLayout, NoPanelCoversTheVictoryButton) {
    // The second and last shot of the first level wins while the out-of-bombs panel is up.
    const auto lines = scriptLines(std::string(PF_SOURCE_DIR) + "/tests/levels/level01_win.jsonl");
    std::vector<int> at;
    for (int f = 300; f < 700; f += 10) at.push_back(f);
    auto d = play(kSeen, lines, at, 700);
    int victories = 0;
    for (auto& [f, dump] : d) {
        const json* victory = nullptr;
        for (auto& w : dump["gui"])
            if (w["kind"] == "button" && (w["text"] == tr("LEVEL CLEARED!") || w["text"] == tr("NEXT LEVEL")))
                victory = &w;
        if (!victory) continue;
        ++victories;
        std::string problem;
        const auto panels = shownPanels(dump, &problem);
        EXPECT_TRUE(problem.empty()) << problem;
        bool covered = false;
        for (const Shown& p : panels) {
            covered |= meet(p.box, rectOf(*victory));
            EXPECT_FALSE(meet(p.box, rectOf(*victory)))
                << "frame " << f << ": " << p.path << " " << str(p.box) << " covers the victory button "
                << str(rectOf(*victory));
        }
        check(dump, "frame " + std::to_string(f));
        if (covered || HasFailure()) break;  // one frame tells the fault
    }
    EXPECT_GT(victories, 0) << "no victory button seen";
}

INSTANTIATE_TEST_SUITE_P(Shipped, PanelLayout, ::testing::ValuesIn(cases()), caseName);

// The tutorial panels and teaching cards leave in view what they describe: the board and its pieces, the bomb icons
// and the level number, and every button of the screen but their own (the level strip, the HUD), in
// both orientations and on wide and tall screens.
TEST(TutorialPanelPlacement, LeavesWhatItDescribesInView) {
    const auto click = [](int frame, const char* text) { return json({{"frame", frame}, {"click", text}}).dump(); };
    auto described = [](const std::string& path) {
        const bool piece = (path.rfind("white", 0) == 0 || path.rfind("black", 0) == 0) &&
                           path.size() > 5 && path.substr(path.size() - 5) == "/mesh";
        return piece || path == "bBoard_phys" || path == "_Varnholt/3DBombs" || path == "LevelName";
    };
    for (const char* size : kSizes) {
        const std::vector<std::string> args = {"--size", size, "--language", "English"};
        auto first = playDumps(nullptr, {click(10, "Next"), click(20, "Next")}, {5, 15, 25}, 30, args);
        auto second = args;
        second.insert(second.end(), {"--scene", "1"});
        auto level2 = playDumps(json{{"T1", " "}}, {}, {5}, 10, second);
        // With the tutorial seen, level 2 shows its teaching card instead.
        auto card = playDumps(json{{"T1", " "}, {"T2", " "}}, {}, {5}, 10, second);
        const std::pair<const json*, std::string> shots[] = {{&first[5], "panel 1"}, {&first[15], "panel 2"},
                                                             {&first[25], "panel 3"}, {&level2[5], "level 2"},
                                                             {&card[5], "level 2 card"}};
        for (auto [dump, what] : shots) {
            const std::string at = std::string(size) + ", " + what;
            ASSERT_TRUE(dump->is_object()) << at;
            std::string problem;
            const auto panels = shownPanels(*dump, &problem);
            ASSERT_TRUE(problem.empty()) << at << ": " << problem;
            ASSERT_EQ(panels.size(), 1u) << at;
            const Shown& p = panels[0];
            int seen = 0;
            for (auto& o : (*dump)["objects"]) {
                // Texts have their drawn box, meshes the box of their bounds.
                const char* key = o.contains("screenRect") ? "screenRect" : "meshScreenRect";
                if (!o.contains(key) || !described(o["path"])) continue;
                ++seen;
                const json& box = o[key];
                const Rect r{box[0].get<float>(), box[1].get<float>(), box[2].get<float>(), box[3].get<float>()};
                EXPECT_FALSE(meet(p.box, r)) << at << ": the panel " << str(p.box) << " covers " << o["path"] << " " << str(r);
            }
            EXPECT_GE(seen, 4) << at << ": the board, pieces, icons and level number were not all found";
            for (auto& w : (*dump)["gui"]) {
                if (w["kind"] != "button") continue;
                bool own = false;
                for (const auto& b : p.buttons) own |= b.text == w["text"];
                if (!own) {
                    EXPECT_FALSE(meet(p.box, rectOf(w)))
                        << at << ": the panel covers the button \"" << w["text"].get<std::string>() << "\"";
                }
            }
        }
    }
}

// The texts keep the largest part beside a button that overlaps them, a gap clear of it.
TEST(PanelGiveWay, TextKeepsTheLargestPartBesideTheButton) {
    const Rect text{0, 0, 100, 100};
    struct Row {
        const char* what;
        Rect button, expected;
    };
    const Row rows[] = {
        {"bottom row", {30, 80, 40, 15}, {0, 0, 100, 78}},
        {"top-right corner", {80, 0, 20, 20}, {0, 22, 100, 78}},
        {"right column", {85, 10, 15, 80}, {0, 0, 83, 100}},
        {"left column", {0, 10, 10, 80}, {12, 0, 88, 100}},
        {"top strip", {0, 0, 100, 10}, {0, 12, 100, 88}},
        {"apart", {120, 0, 20, 20}, {0, 0, 100, 100}},
        {"touching edge", {100, 0, 20, 20}, {0, 0, 100, 100}},
    };
    for (const Row& r : rows) EXPECT_EQ(js_panelBox::GiveWay(text, r.button, 2.0f), r.expected) << r.what;
    // A button covering the whole text leaves nothing to draw in.
    const Rect gone = js_panelBox::GiveWay(text, {-5, -5, 110, 110}, 2.0f);
    EXPECT_FLOAT_EQ(gone.w * gone.h, 0.0f);
}

}  // namespace
}  // namespace pf::test
