// Input scripts: what the parser accepts, and the one-line errors for what it does not.
#include <gtest/gtest.h>

#include "app/Driver.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "tests/support/TestWorld.h"

namespace pf::test {
namespace {

// Feeds script text to the parser and checks the actions or the single error line that come back,
// then checks the input state and the recorder that writes such lines. A script has one JSON
// object per line, each with a frame and one action, in frame order. The fixture registers the
// core actions after the base set-up and before any test body runs, as the parser has to know an
// action's name to accept it. Input and Recorder are reached through shared instances, so the
// calls within a test build on each other.
class Scripts : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        app::registerCoreActions();
    }
};

TEST_F(Scripts, ParsesEveryCoreActionWithItsFrameAndLine) {
    // Mixes the line forms a script may have: a Windows line ending, an empty line, a line of
    // spaces only and a last line without a break. Two actions share frame 4, which is allowed,
    // since frames must not go back but may repeat.
    const std::string text =
        "{\"frame\":0,\"seed\":5}\r\n"
        "\n"
        "   \n"
        "{\"frame\":3,\"down\":\"Fire1\"}\n"
        "{\"frame\":4,\"up\":\"Fire2\"}\n"
        "{\"frame\":4,\"axis\":{\"Vertical\":-1}}\n"
        "{\"frame\":5,\"app\":\"pause\"}\n"
        "{\"frame\":6,\"send\":\"uiBombs:js_uiBomb.WinCheck\"}\n"
        "{\"frame\":7,\"dt\":0.02}\n"
        "{\"frame\":8,\"dump\":\"out.json\"}";  // no final line break
    auto r = parseScript(text, "s.jsonl");
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& a = r.value();
    // Has to stop the test on a mismatch, because the loop below uses the same index for the table
    // of eight expected entries.
    ASSERT_EQ(a.size(), 8u);
    const std::pair<std::int64_t, const char*> expect[] = {{0, "seed"}, {3, "down"}, {4, "up"}, {4, "axis"},
                                                           {5, "app"},  {6, "send"}, {7, "dt"}, {8, "dump"}};
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].frame, expect[i].first);
        EXPECT_EQ(a[i].kind, expect[i].second);
    }
    EXPECT_EQ(a[1].line, 4);
    EXPECT_EQ(a[7].line, 10);
    EXPECT_TRUE(parseScript("", "empty.jsonl").ok());
}

TEST_F(Scripts, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    // Columns count from 1: the cut-off second line has 18 characters, so its error is at column
    // 19, just past the end. The large numbers each sit beyond a limit: 4294967296 is 2^32 and
    // would wrap to 0 in 32 bits, 1e39 fits a double but not a float, and 1e400 does not even fit
    // a double.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"frame\":1,\"down\":\"Fire1\"}\n{\"frame\":2,\"down\":", "s.jsonl: line 2: column 19: not valid JSON"},
        {"[1]", "s.jsonl: line 1: expected an object"},
        {"{\"down\":\"Fire1\"}", "line 1: \"frame\": expected a whole number from 0"},
        {"{\"frame\":-1,\"down\":\"Fire1\"}", "line 1: \"frame\": expected a whole number from 0"},
        {"{\"frame\":1.5,\"down\":\"Fire1\"}", "line 1: \"frame\": expected a whole number"},
        {"{\"frame\":1}", "line 1: expected exactly one action"},
        {"{\"frame\":1,\"down\":\"Fire1\",\"up\":\"Fire1\"}", "line 1: expected exactly one action"},
        {"\n\n{\"frame\":1,\"jump\":true}", "line 3: unknown action \"jump\" (expected one of:"},
        {"{\"frame\":1,\"down\":\"Fire3\"}", "line 1: \"down\": expected \"Fire1\", \"Fire2\" or \"Back\""},
        {"{\"frame\":1,\"axis\":{\"Vertical\":\"up\"}}", "line 1: \"axis\": \"Vertical\": expected a number"},
        {"{\"frame\":1,\"app\":\"sleep\"}", "line 1: \"app\": expected \"pause\", \"resume\" or \"quit\""},
        {"{\"frame\":1,\"send\":\"nocolon\"}", "line 1: \"send\": expected \"object:Type.Message\""},
        {"{\"frame\":1,\"dt\":0}", "line 1: \"dt\": expected a frame duration"},
        {"{\"frame\":1,\"seed\":-4}", "line 1: \"seed\": expected a whole number"},
        {"{\"frame\":1,\"dump\":\"\"}", "line 1: \"dump\": expected a file name"},
        // Applied in frame order, a line behind an earlier frame would come late.
        {"{\"frame\":9,\"down\":\"Fire1\"}\n{\"frame\":5,\"up\":\"Fire1\"}",
         "line 2: \"frame\": 5 comes after frame 9 (line 1); expected frames in order"},
        // Echoed names are quoted and escaped: a newline in one must not split the line.
        {"{\"frame\":1,\"ju\\nmp\":true}", "line 1: unknown action \"ju\\nmp\" (expected one of:"},
        {"{\"frame\":1,\"axis\":{\"a\\\"b\":\"x\"}}", "line 1: \"axis\": \"a\\\"b\": expected a number"},
        {"{\"frame\":1,\"axis\":{\"Vertical\":7}}", "\"Vertical\": expected a number from -1 to 1"},
        {"{\"frame\":1,\"touch\":{\"id\":4294967296,\"phase\":\"began\",\"px\":[1,1]}}", "\"id\": expected a finger"},
        {"{\"frame\":1,\"pointer\":{\"px\":[1e39,1]}}", "\"px\": expected [x, y]"},
        {"{\"frame\":1,\"down\":\"Fire1\",\"x\":1e400}", "line 1: column 31: number out of range"},
    };
    for (const auto& [text, message] : cases) {
        auto r = parseScript(text, "s.jsonl");
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_NE(r.error().find(message), std::string::npos) << text << "\n  gave: " << r.error();
        // rfind with position 0 matches only at the start, so this is a prefix check: even where a
        // row's fragment leaves out the file name, the error must begin with it.
        EXPECT_EQ(r.error().rfind("s.jsonl: line ", 0), 0u) << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos);
    }
}

TEST_F(Scripts, InputSettersRecordChangesOnlyAndAQuietRecorderWritesNothing) {
    const std::string path = tempDir() + "/rec.jsonl";
    auto& rec = Recorder::get();
    rec.start(path);
    auto& in = Input::get();
    in.setButton("Fire1", true);
    in.setButton("Fire1", true);  // no change
    // A setter clamps 3.0 to 1.0 and the recorder writes the clamped value, so the line can be
    // parsed again; a script that says 7 is refused instead.
    in.setAxis("Vertical", 3.0f);  // clamped
    rec.setQuiet(true);
    // A real change, from pressed to released, so it is the quiet mode that keeps it out of the
    // file and not the rule about unchanged values.
    in.setButton("Fire1", false);
    rec.setQuiet(false);
    in.setPointerPixels({10, 20});
    ASSERT_TRUE(rec.stop());
    // No frame has run, so every line carries frame 0. Five setter calls leave three lines: the
    // repeated press and the quiet release are missing.
    const std::string expected =
        "{\"frame\":0,\"down\":\"Fire1\"}\n"
        "{\"frame\":0,\"axis\":{\"Vertical\":1.0}}\n"
        "{\"frame\":0,\"pointer\":{\"px\":[10.0,20.0]}}\n";
    EXPECT_EQ(readFile(path), expected);
    in.setButton("Fire2", true);  // the recording has ended
    // The second stop may report either result; if it reports success, the file must still hold
    // what the first one left.
    EXPECT_FALSE(rec.stop() && readFile(path) != expected);
}

TEST_F(Scripts, ButtonEdgesLastOneFrame) {
    auto& in = Input::get();
    in.setButton("Fire1", true);
    frames(1);
    // The edge is read after the frame has run. One frame later it is gone while getButton stays
    // true, as the button is still held.
    EXPECT_TRUE(in.getButtonDown("Fire1"));
    EXPECT_TRUE(in.getButton("Fire1"));
    frames(1);
    EXPECT_FALSE(in.getButtonDown("Fire1"));
    EXPECT_TRUE(in.getButton("Fire1"));
    // The release follows the same pattern: getButtonUp is true after one frame and false after
    // the next.
    in.setButton("Fire1", false);
    frames(1);
    EXPECT_TRUE(in.getButtonUp("Fire1"));
    frames(1);
    EXPECT_FALSE(in.getButtonUp("Fire1"));
}

}  // namespace
}  // namespace pf::test
