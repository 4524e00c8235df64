// Everything on screen stays on the screen, through the game binary, in every shipped language and
// in landscape and portrait shapes from 16:9 to 20:9: the GUI widgets lie inside the screen, no two
// buttons overlap, and the 3D texts (bombs, level number, announcements, pause texts) lie inside
// the screen and clear of the widgets, during play, the victory, the defeat, the pause menu and the
// random-level announcement. Also the fitting rule that shrinks the 3D texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/display/TextFit.h"
#include "support/GameRuns.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

using nlohmann::json;

const char* const kSizes[] = {"1280x720", "720x1280", "1920x1080", "1080x2400", "2400x1080"};
const json kSeen = {{"T1", " "}, {"T2", " "}};

struct Box {
    float x, y, w, h;
};
Box boxOf(const json& r) { return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()}; }
// Overlap by more than rounding: rows of buttons laid edge to edge in floats may touch.
bool meet(const Box& a, const Box& b) {
    constexpr float e = 0.01f;
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w - e && b.x < a.x + a.w - e &&
           a.y < b.y + b.h - e && b.y < a.y + a.h - e;
}
std::string str(const Box& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")";
}

struct Case {
    std::string language, size;
};
std::vector<Case> cases() {
    std::vector<Case> out;
    for (auto& l : shippedLanguages())
        for (const char* s : kSizes) out.push_back({l, s});
    return out;
}
std::string caseName(const ::testing::TestParamInfo<Case>& i) { return i.param.language + "_" + i.param.size; }

class ScreenFit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { dict_ = shippedDictionary(GetParam().language); }
    std::string tr(const std::string& english) const {
        auto it = dict_.find(english);
        return it == dict_.end() ? english : it->second;
    }
    std::map<int, json> play(std::vector<std::string> lines, const std::vector<int>& at, int frames) {
        return playDumps(kSeen, std::move(lines), at, frames, {"--size", GetParam().size, "--language", GetParam().language});
    }

    // Checks one dump; `home` holds each text object's position when it was at rest, so a text still
    // flying in is not judged. Returns the texts judged, as "path: text".
    std::vector<std::string> check(const json& dump, std::map<std::string, json>& home, const std::string& when) {
        const float W = dump["display"]["width"], H = dump["display"]["height"];
        const Box screen{0, 0, W, H};
        constexpr float e = 0.5f;
        auto inside = [&](const Box& b) {
            return b.x >= -e && b.y >= -e && b.x + b.w <= screen.w + e && b.y + b.h <= screen.h + e;
        };
        std::vector<std::pair<Box, std::string>> shown, buttons;
        for (const auto& w : dump["gui"]) {
            const Box b = boxOf(w["rect"]);
            const std::string what = w["kind"].get<std::string>() + " \"" + w["text"].get<std::string>() + "\"";
            EXPECT_TRUE(inside(b)) << when << ": " << what << " " << str(b) << " leaves the screen";
            if (w["kind"] == "label" && w["text"] == "") continue;  // draws nothing
            shown.push_back({b, what});
            if (w["kind"] == "button") buttons.push_back({b, what});
        }
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(meet(buttons[i].first, buttons[j].first))
                    << when << ": " << buttons[i].second << " " << str(buttons[i].first) << " overlaps "
                    << buttons[j].second << " " << str(buttons[j].first);
        std::vector<std::string> judged;
        for (const auto& o : dump["objects"]) {
            const std::string path = o["path"];
            if (!o.contains("screenRect")) {
                if (o.contains("text") && !home.count(path)) home[path] = o["position"];
                continue;
            }
            if (!home.count(path)) home[path] = o["position"];
            if (o["position"] != home[path]) continue;  // on its way in
            const Box b = boxOf(o["screenRect"]);
            const std::string what = path + " \"" + o["text"].get<std::string>() + "\"";
            EXPECT_TRUE(inside(b)) << when << ": " << what << " " << str(b) << " leaves the screen";
            for (const auto& [w, name] : shown)
                EXPECT_FALSE(meet(b, w)) << when << ": " << what << " " << str(b) << " runs under " << name << " "
                                         << str(w);
            judged.push_back(path + ": " + o["text"].get<std::string>());
        }
        return judged;
    }

    // Plays a script, checks every dump and tells whether `english` (translated, lines joined as the
    // game joins them) was judged on screen in one of them.
    bool playAndCheck(const std::vector<std::string>& lines, const std::vector<int>& at, int frames,
                      const std::string& path, const std::string& shownText) {
        auto dumps = play(lines, at, frames);
        std::map<std::string, json> home;
        bool seen = false;
        for (auto& [f, d] : dumps) {
            for (const std::string& t : check(d, home, "frame " + std::to_string(f))) seen |= t == path + ": " + shownText;
            if (HasFailure()) break;  // one frame tells the fault
        }
        return seen;
    }

    std::map<std::string, std::string> dict_;
};

std::vector<int> every(int from, int to, int step) {
    std::vector<int> out;
    for (int f = from; f <= to; f += step) out.push_back(f);
    return out;
}
std::string at(int frame, const json& action) {
    json j = action;
    j["frame"] = frame;
    return j.dump();
}

TEST_P(ScreenFit, PlayAndVictory) {
    auto at_ = every(300, 640, 20);
    at_.insert(at_.begin(), 30);
    EXPECT_TRUE(playAndCheck(scriptLines(std::string(PF_SOURCE_DIR) + "/tests/levels/level01_win.jsonl"), at_, 640,
                             "Announcement", tr("Victory!!!")))
        << "no victory announcement judged";
}

TEST_P(ScreenFit, Defeat) {
    auto at_ = every(300, 420, 5);
    at_.insert(at_.begin(), 30);
    EXPECT_TRUE(playAndCheck(scriptLines(std::string(PF_SOURCE_DIR) + "/tests/levels/level01_lose.jsonl"), at_, 420,
                             "Announcement", tr("Fail!!!") + "\n\n" + tr("Restarting")))
        << "no defeat announcement judged";
}

// The first dump comes after the menu object's punch at level start (1 s), which moves its texts.
TEST_P(ScreenFit, PauseMenu) {
    EXPECT_TRUE(playAndCheck({at(90, {{"click", "^"}})}, {70, 100}, 105, "_Varnholt/PauseMenu/PauseText",
                             tr("PAUSE")))
        << "no pause text judged";
}

TEST_P(ScreenFit, RandomLevelAnnouncement) {
    EXPECT_TRUE(playAndCheck({at(60, {{"click", "?"}})}, {30, 76}, 80, "Announcement", tr("Random level")))
        << "no random-level announcement judged";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScreenFit, ::testing::ValuesIn(cases()), caseName);

// The fitting rule: the largest shrink about the anchor that keeps a box inside the area and off
// the blocked boxes.
TEST(TextFitFactor, ShrinksAboutTheAnchorToStayInsideAndClear) {
    const glm::vec4 area{0, 0, 100, 100};
    struct Row {
        const char* what;
        glm::vec4 box;
        glm::vec2 anchor;
        std::vector<glm::vec4> blocked;
        float expected;
    };
    const Row rows[] = {
        {"fits", {20, 20, 60, 20}, {50, 30}, {}, 1.0f},
        {"too wide, centred", {-50, 40, 200, 20}, {50, 50}, {}, 0.5f},
        {"over the top edge", {40, -10, 20, 40}, {50, 10}, {}, 0.5f},
        {"a strip above", {10, 10, 80, 40}, {50, 30}, {{0, 0, 100, 20}}, 0.5f},
        {"apart on one axis is enough", {10, 40, 80, 20}, {50, 50}, {{0, 0, 30, 45}}, 0.5f},
        {"a widget under the anchor cannot be escaped", {10, 40, 80, 20}, {50, 50}, {{45, 45, 10, 10}}, 1.0f},
        {"widget far away", {10, 40, 80, 20}, {50, 50}, {{0, 90, 10, 10}}, 1.0f},
        {"anchor outside the area is left alone", {-30, 40, 20, 20}, {-20, 50}, {}, 1.0f},
    };
    for (const Row& r : rows) EXPECT_NEAR(TextFit::FitFactor(r.box, r.anchor, area, r.blocked), r.expected, 1e-4f) << r.what;
}

}  // namespace
}  // namespace pf::test
