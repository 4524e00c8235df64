// The game binary's command line: options, exit status, input scripts, dumps and replays.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestWorld.h"

namespace pf::test {
namespace {

namespace fs = std::filesystem;

// Puts the options every run needs in front of the test's own: no window, a fixture folder as
// content, and a temporary folder for data, so that settings saved by one run do not reach
// another.
std::vector<std::string> withContent(std::vector<std::string> args, const std::string& content = "driver") {
    std::vector<std::string> out{"--headless", "--content", fixture(content), "--data-dir", tempDir()};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

// The file name is fixed, so two scripts can exist side by side only because tempDir() hands out a
// new folder on each call. The test of malformed scripts relies on that.
std::string script(const std::string& text) {
    const std::string path = tempDir() + "/script.jsonl";
    writeFile(path, text);
    return path;
}

// Output is one line, says what must be said, and the status is 2.
void expectRejected(const RunResult& r, const std::vector<std::string>& mustSay, const std::string& what) {
    EXPECT_EQ(r.status, 2) << what << ": " << r.output;
    // Must come before the line check. For an empty string size() - 1 wraps around to npos, which
    // is also what find returns, so no output at all would pass as one line.
    ASSERT_FALSE(r.output.empty()) << what;
    // The first line break has to be the last character. This catches a second line as well as a
    // missing line break at the end.
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << what << ": more than one line: " << r.output;
    for (auto& part : mustSay) EXPECT_NE(r.output.find(part), std::string::npos) << what << ": " << r.output;
}

TEST(Driver, BadArgumentsExitWithTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mustSay;
    };
    // A count of 0 frames or a zero frame time is refused like text that is no number. --frames
    // and --seconds both bound the run, so giving the two together is an error. Scene 7 is refused
    // because the content has 2 scenes, which the message must say.
    const Case cases[] = {
        {{"--bogus"}, {"--bogus"}},
        {{"--frames", "many"}, {"--frames"}},
        {{"--frames", "0"}, {"--frames"}},
        {{"--frames", "5", "--seconds", "1"}, {"--seconds"}},
        {{"--dt", "0"}, {"--dt"}},
        {{"--size", "wide"}, {"--size \"wide\"", "WxH"}},
        {{"--scene", "7"}, {"--scene 7", "2 scenes"}},
    };
    for (const auto& c : cases) {
        // The joined arguments serve as the label that tells the cases apart in a failure.
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        expectRejected(runGame(withContent(c.args), false), c.mustSay, joined);
    }
}

TEST(Driver, UnreadableOrMalformedContentAndScriptsNameTheFileAndPlace) {
    const std::string missing = tempDir() + "/absent.jsonl";
    const std::string bad = script("{\"frame\":0,\"down\":\"Fire1\"}\n{\"frame\":1,\"down\":\"Fire9\"}\n");
    // Cut off after a key, so the line is not even JSON. The error differs from that for a wrong
    // value in a well-formed line.
    const std::string torn = script("{\"frame\":0,\"down\":\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {withContent({"--input", missing}), {missing, "cannot be read"}},
        {withContent({"--input", bad}), {bad, "line 2", "\"down\"", "expected"}},
        {withContent({"--input", torn}), {torn, "line 1", "not valid JSON"}},
        {withContent({}, "driver_bad"), {"broken.json", "objects[0] \"a\"", "field \"interval\"", "expected a number"}},
        {withContent({}, "no_such_folder"), {"build.json"}},
    };
    for (const auto& c : cases) expectRejected(runGame(c.args, false), c.mustSay, c.mustSay[0]);
}

TEST(Driver, VersionPrintsTheVersionString) {
    // --version works without a content folder, so the usual options are left out.
    auto r = runGame({"--version"}, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "1.26\n");
}

TEST(Driver, FramesSecondsAndDtBoundTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::int64_t frames;
        double unscaled;
    };
    // Without --dt a frame lasts 1/60 second, so 7 frames take 7/60 and one second takes 60
    // frames. With --seconds 0.5 and --dt 0.1 the run is 0.5 / 0.1 = 5 frames long.
    const Case cases[] = {
        {{"--frames", "7"}, 7, 7.0 / 60.0},
        {{"--frames", "10", "--dt", "0.05"}, 10, 0.5},
        {{"--seconds", "0.5", "--dt", "0.1"}, 5, 0.5},
        {{"--seconds", "1"}, 60, 1.0},
    };
    for (const auto& c : cases) {
        auto r = runGame(withContent(c.args));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.dump["frame"], c.frames) << c.args[0] << " " << c.args[1];
        // The time is a sum of frame lengths, so it is compared with a small tolerance, while the
        // frame count above must match exactly.
        EXPECT_NEAR(r.dump["unscaledTime"].get<double>(), c.unscaled, 1e-5);
        EXPECT_EQ(r.dump["scene"]["index"], 0);
    }
    auto second = runGame(withContent({"--scene", "1", "--frames", "1"}));
    EXPECT_EQ(second.dump["scene"]["index"], 1);
    EXPECT_EQ(second.dump["objects"][0]["name"], "Second");
}

TEST(Driver, DumpHasEveryTopLevelSectionWithItsType) {
    auto r = runGame(withContent({"--frames", "3"}));
    ASSERT_EQ(r.status, 0) << r.output;
    using T = nlohmann::json::value_t;
    auto isNumber = [](const nlohmann::json& j) { return j.is_number(); };
    // is_number_integer accepts signed and unsigned values alike. The object keys further down are
    // compared by exact type instead, so "layer" has to be unsigned there.
    auto isInt = [](const nlohmann::json& j) { return j.is_number_integer(); };
    auto isObject = [](const nlohmann::json& j) { return j.is_object(); };
    auto isArray = [](const nlohmann::json& j) { return j.is_array(); };
    auto isString = [](const nlohmann::json& j) { return j.is_string(); };
    // A scene without a camera has no camera values.
    auto isObjectOrNull = [](const nlohmann::json& j) { return j.is_object() || j.is_null(); };
    const std::pair<const char*, std::function<bool(const nlohmann::json&)>> top[] = {
        {"frame", isInt},      {"time", isNumber},   {"unscaledTime", isNumber}, {"timeScale", isNumber},
        {"scene", isObject},   {"objects", isArray}, {"statics", isObject},      {"settings", isObject},
        {"log", isArray},      {"gui", isArray},     {"sounds", isArray},        {"camera", isObjectOrNull},
        {"display", isObject}, {"stateHash", isString},
    };
    for (const auto& [key, check] : top) {
        // Checked first because indexing a JSON object with a key it lacks would add the key with
        // a null value.
        ASSERT_TRUE(r.dump.contains(key)) << key;
        EXPECT_TRUE(check(r.dump[key])) << key << " is " << r.dump[key].type_name();
    }
    EXPECT_EQ(r.dump["stateHash"].get<std::string>().size(), 16u);
    // The whole section is compared, so an added key fails here too.
    EXPECT_EQ(r.dump["scene"], nlohmann::json::parse(R"({"index": 0, "file": "scenes/one.json", "count": 2})"));
    const auto& o = r.dump["objects"][0];
    const std::pair<const char*, T> objectKeys[] = {
        {"path", T::string},   {"name", T::string},    {"tag", T::string},       {"layer", T::number_unsigned},
        {"active", T::boolean}, {"activeInHierarchy", T::boolean}, {"persistent", T::boolean},
        {"position", T::array}, {"rotation", T::array}, {"scale", T::array},     {"components", T::array},
    };
    for (const auto& [key, type] : objectKeys) {
        // Needed before the next line: o is const, and a const JSON object must not be indexed
        // with a key it lacks.
        ASSERT_TRUE(o.contains(key)) << key;
        EXPECT_EQ(o[key].type(), type) << key;
    }
    EXPECT_EQ(o["tag"], "ticking");
    EXPECT_NEAR(o["rotation"][1].get<double>(), 90.0, 1e-3);
    // The object list is flat. The child has an entry of its own after its parent, and its path
    // tells where it belongs.
    EXPECT_EQ(r.dump["objects"][1]["path"], "Ticker/Child");
    const auto& c = o["components"][0];
    EXPECT_EQ(c["type"], "DemoTicker");
    EXPECT_EQ(c["enabled"], true);
    for (const char* field : {"interval", "ticks", "received"}) EXPECT_TRUE(c["fields"].contains(field)) << field;
}

TEST(Driver, ScriptActionsSendDumpAndQuit) {
    const std::string dir = tempDir();
    const std::string mid = dir + "/mid.json";
    // The first two sends reach the same child, once by its full path and once by its bare name.
    // The third names an object that does not exist, which must be logged without ending the run.
    // The quit at frame 10 comes well before the limit of 100 frames.
    const std::string s = script(
        "{\"frame\":1,\"send\":\"Ticker/Child:DemoTicker.Tick\"}\n"
        "{\"frame\":1,\"send\":\"Child:DemoTicker.Tick\"}\n"
        "{\"frame\":2,\"send\":\"Nobody:DemoTicker.Tick\"}\n"
        "{\"frame\":2,\"app\":\"pause\"}\n"
        "{\"frame\":2,\"app\":\"resume\"}\n"
        "{\"frame\":3,\"dump\":\"" + mid + "\"}\n"
        "{\"frame\":10,\"app\":\"quit\"}\n");
    // The options are written out here because the test needs the data folder's path afterwards to
    // read settings.json from it.
    auto r = runGame({"--headless", "--content", fixture("driver"), "--data-dir", dir, "--input", s, "--frames", "100"});
    ASSERT_EQ(r.status, 0) << r.output;
    // Quit at frame 10 ends the run after that frame.
    EXPECT_EQ(r.dump["frame"], 11);
    // With exceptions turned off, a broken dump comes back as a discarded value, which the next
    // line turns into an ordinary test failure.
    auto midDump = nlohmann::json::parse(readFile(mid), nullptr, false);
    ASSERT_FALSE(midDump.is_discarded());
    EXPECT_EQ(midDump["frame"], 3);
    // The child got the two sends on top of the root's broadcasts.
    const int rootTicks = r.dump["objects"][0]["components"][0]["fields"]["ticks"];
    EXPECT_GE(rootTicks, 1);
    // The child receives each of the root's ticks plus the two sends from the script, so 4 root
    // ticks would make 6 received.
    EXPECT_EQ(r.dump["objects"][1]["components"][0]["fields"]["received"], rootTicks + 2);
    bool missingLogged = false;
    for (auto& l : r.dump["log"]) missingLogged |= l.get<std::string>().find("Nobody") != std::string::npos;
    EXPECT_TRUE(missingLogged);
    // Quitting flushed the settings written during the run.
    ASSERT_TRUE(fs::exists(dir + "/settings.json"));
    auto stored = nlohmann::json::parse(readFile(dir + "/settings.json"));
    EXPECT_EQ(stored["DemoTicks"], r.dump["settings"]["DemoTicks"]);
}

TEST(Driver, ARecordedSessionReplaysToTheSameState) {
    const std::string dir = tempDir();
    const std::string rec = dir + "/session.jsonl";
    const std::string s = script(
        "{\"frame\":2,\"down\":\"Fire1\"}\n{\"frame\":5,\"send\":\"Child:DemoTicker.Tick\"}\n"
        "{\"frame\":9,\"up\":\"Fire1\"}\n");
    // Recorded at an odd frame time and seed; replayed without either.
    auto first = runGame(withContent({"--input", s, "--record", rec, "--dt", "0.037", "--seed", "99", "--frames", "40"}));
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string recorded = readFile(rec);
    // rfind from position 0 returns 0 only if the recording begins with this line. The seed comes
    // first, on frame 0, so a replay has it before any input.
    EXPECT_EQ(recorded.rfind("{\"frame\":0,\"seed\":99}\n", 0), 0u) << recorded.substr(0, 80);
    EXPECT_NE(recorded.find("{\"frame\":2,\"down\":\"Fire1\"}"), std::string::npos);
    // The replay gets neither --dt, --seed nor --frames. The comparison below can hold only if the
    // recording carries the frame times, the seed and the length of the run.
    auto replay = runGame(withContent({"--input", rec}));
    ASSERT_EQ(replay.status, 0) << replay.output;
    // The times are compared exactly, without a tolerance, because a replay has to repeat the same
    // arithmetic and not merely come close.
    for (const char* key : {"frame", "time", "unscaledTime", "stateHash", "objects", "settings"})
        EXPECT_EQ(first.dump[key], replay.dump[key]) << key;
}

}  // namespace
}  // namespace pf::test
