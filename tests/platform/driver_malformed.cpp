// The game binary over malformed input: every case ends with status 2 and exactly one line on
// stderr naming the file (or the option) at fault, never a crash, a hang or a silent start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/TestWorld.h"

namespace pf::test {
namespace {

namespace fs = std::filesystem;

// The font cases read this file from the machine and damage a copy in memory, so the tests need it
// installed at this path.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kGoodScene = R"({"objects": [{"name": "a"}]})";

// One malformed input and what the binary must say about it. The files are keyed by path, so an
// entry with the path of a base file replaces it and any other is added.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // content files over the small base below
    std::vector<std::string> args;              // "<dir>" stands for the content folder
    std::vector<std::string> mustSay;           // likewise
};

// A value nested this deep in a template used to overflow the stack when it was copied.
std::string deepTemplate() {
    // The brackets are opened and closed equally often, so the text is valid JSON and only its
    // depth is at fault.
    const int depth = 200000;
    return R"({"objects": [{"name": "deep", "comment": )" + std::string(depth, '[') + std::string(depth, ']') + "}]}";
}

std::string scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

std::string font() { return readFile(kSystemFont); }
// The start of the file survives, so it still looks like a font. The directory of 20 tables, for
// instance, needs only 12 + 16 * 20 = 332 bytes and remains whole, while table data beyond byte
// 4000 is gone.
std::string truncatedFont() { return font().substr(0, 4000); }
// A font whose table directory says more tables than the file holds.
std::string tooManyTables() {
    std::string f = font();
    // Bytes 4 and 5 hold the number of tables, high byte first. 0xffff means 65535 tables, whose
    // directory alone would need 12 + 16 * 65535 = 1048572 bytes.
    f[4] = '\xff';
    f[5] = '\xff';
    return f;
}
// The directory record of a table of the font.
std::size_t tableRecord(const std::string& f, const char* tag) {
    // The casts matter because char may be signed: a byte of 0xff would otherwise widen to -1 and
    // spoil the combined number.
    const auto tables = static_cast<unsigned char>(f[4]) << 8 | static_cast<unsigned char>(f[5]);
    for (int i = 0; i < tables; ++i) {
        // The header takes 12 bytes and each record 16, so the third record starts at 12 + 16 * 2
        // = 44. A record begins with the four letters of its tag.
        const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
        if (f.compare(rec, 4, tag) == 0) return rec;
    }
    ADD_FAILURE() << "the font has no " << tag << " table";
    return 0;
}
// A font whose outline table lies far past the end of the file.
std::string farTable() {
    std::string f = font();
    // Byte 8 of a record is the highest byte of the table's offset. Setting it to 0x7f gives an
    // offset of at least 0x7f000000, about two thousand million.
    f[tableRecord(f, "glyf") + 8] = '\x7f';
    return f;
}
// A font whose glyph locations run past the glyph table.
std::string badGlyphLocations() {
    std::string f = font();
    const std::size_t rec = tableRecord(f, "loca");
    std::size_t off = 0;
    // Reads the table's offset from bytes 8 to 11 of its record, high byte first: 00 01 02 03
    // becomes 0x00010203.
    for (std::size_t k = 0; k < 4; ++k) off = off << 8 | static_cast<unsigned char>(f[rec + 8 + k]);
    // Fills the first 64 bytes with ones, which is 16 locations of four bytes or 32 of two. Either
    // way each becomes the largest value its size can hold.
    for (std::size_t k = 0; k < 64; ++k) f[off + k] = '\xff';
    return f;
}

// A 1 x 1 PNG whose second chunk is named "A\nBC": the image reader's reason quotes the name.
std::string chunkNameWithLineBreak() {
    // After the 8-byte signature comes an IHDR chunk of 0x0d = 13 bytes: width 1, height 1 and
    // five format bytes. The second chunk is empty. Its name starts with a capital letter, which
    // in PNG marks a chunk the reader must understand, so it cannot simply be skipped.
    const char bytes[] = "\x89PNG\r\n\x1a\n"
                         "\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0" "CRC!"
                         "\0\0\0\0A\nBC" "CRC!";
    // The length is passed because the data is full of zero bytes, and a string made from the
    // pointer alone would end at the first. One is taken off for the literal's closing zero.
    return std::string(bytes, sizeof bytes - 1);
}

// Font numbers are stored high byte first. The casts keep bytes above 0x7f from turning negative
// before they are joined.
std::size_t u16(const std::string& f, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(f[at]) << 8 | static_cast<unsigned char>(f[at + 1]));
}
// Joins two 16-bit halves: the bytes 00 01 00 0c give 1 << 16 | 12 = 65548.
std::size_t u32(const std::string& f, std::size_t at) { return u16(f, at) << 16 | u16(f, at + 2); }
std::size_t tableOffset(const std::string& f, const char* tag) { return u32(f, tableRecord(f, tag) + 8); }

// A font whose format 4 character map (made the one in use by renaming the later format 12 one
// to a Mac map) asks its search to halve 65535 times: the font check took minutes.
std::string endlessCharacterSearch() {
    std::string f = font();
    // The two lambdas fix the font argument to shorten the reads below. The namespace is spelled
    // out because the local name hides the function of the same name.
    auto u16 = [&](std::size_t at) { return test::u16(f, at); };
    auto u32 = [&](std::size_t at) { return test::u32(f, at); };
    const std::size_t cmap = tableOffset(f, "cmap");
    // The character map table gives its number of maps at byte 2, followed from byte 4 by records
    // of 8 bytes. A record holds a platform, an encoding and, at its byte 4, the map's offset
    // counted from the start of the table.
    for (std::size_t i = 0; i < u16(cmap + 2); ++i) {
        const std::size_t rec = cmap + 4 + 8 * i;
        const std::size_t map = cmap + u32(rec + 4);
        // Platform 1 is the Mac. Changing the low byte of the platform takes the format 12 map out
        // of the choice for Unicode text and leaves the format 4 map to be used.
        if (u16(map) == 12) f[rec + 1] = 1;
        // Bytes 10 and 11 of a format 4 map are its entrySelector, the number of halving steps in
        // the search. Two bytes of 0xff make it 65535, the value the expected message quotes.
        if (u16(map) == 4) f[map + 10] = f[map + 11] = '\xff';
    }
    return f;
}

// A font whose first composite glyph with 16-bit offsets moves its first part 32767 units to the
// right: stb_truetype keeps the moved points in 16 bits, and the overflow is undefined behaviour.
std::string compositeMovedFarOff() {
    std::string f = font();
    const std::size_t glyf = tableOffset(f, "glyf"), loca = tableOffset(f, "loca");
    // Byte 50 of the "head" table tells how glyph locations are stored: 1 means four bytes each, 0
    // means two.
    const bool longLoca = u16(f, tableOffset(f, "head") + 50) == 1;
    const std::size_t glyphs = u16(f, tableOffset(f, "maxp") + 4);
    for (std::size_t g = 0; g < glyphs; ++g) {
        // Four-byte locations are plain byte offsets, while two-byte ones are stored halved: a
        // short entry of 10 stands for byte 20 of the glyph table.
        const std::size_t at = glyf + (longLoca ? u32(f, loca + 4 * g) : 2 * u16(f, loca + 2 * g));
        // A glyph starts with its number of contours, and a negative number, seen here by its top
        // bit, marks a composite. After the 10-byte glyph header come the flags of the first part;
        // their lowest bit says that its offsets have 16 bits.
        if ((u16(f, at) & 0x8000) && (u16(f, at + 10) & 1)) {
            // The part's flags and glyph index take bytes 10 to 13, so its horizontal offset is at
            // 14 and 15. 0x7fff is 32767, the largest signed 16-bit value, so any point with a
            // positive x goes past the range.
            f[at + 14] = '\x7f';
            f[at + 15] = '\xff';
            return f;
        }
    }
    ADD_FAILURE() << "the font has no composite glyph with 16-bit offsets";
    return f;
}

// The status starts at -1, a value no finished run produces.
struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the binary through the shell and waits for it. The arguments are put in single quotes, so
// spaces and other special characters pass unchanged, but an argument must not contain a single
// quote itself.
Outcome runBinary(const std::vector<std::string>& args, const std::string& dir) {
    std::string cmd = std::string("'") + PF_BINARY + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // Keeps the two output streams apart, so that only stderr is counted as the message. Input
    // comes from /dev/null, so the binary can never sit waiting for it.
    cmd += " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt' </dev/null";
    const int raw = std::system(cmd.c_str());
    Outcome r;
    // A process ended by a signal becomes 128 plus the signal's number, as shells report it. A
    // segmentation fault, signal 11, gives 139 and cannot be taken for the expected 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.err = readFile(dir + "/err.txt");
    return r;
}

// Replaces each "<dir>" with the case's folder, searching from the start again after every step.
// The folder's own path must not contain "<dir>", or the loop would not end.
std::string expand(std::string s, const std::string& dir) {
    for (std::size_t at = s.find("<dir>"); at != std::string::npos; at = s.find("<dir>"))
        s.replace(at, 5, dir);
    return s;
}

TEST(MalformedInput, EachCaseExitsWithTwoAndOneLineNamingTheFile) {
    // Leaves the object open after "fields": each case that uses it adds the field values and the
    // closing brackets.
    const std::string uiBomb = R"({"name": "uiBombs", "components": [{"type": "js_uiBomb", "fields": )";
    auto withPar = [](const std::string& par) {
        return R"({"scenes": ["scenes/one.json", "scenes/two.json"], "par": )" + par + "}";
    };
    // Many numbers sit just past a type's range. 4294967296 is 2^32, so in 32 bits it would wrap
    // to 0, 4294967297 to 1 and 4294967298 to 2, all of which look valid. 1e400 is too large for a
    // double, while 1e39 fits a double but not a float. Columns count from 1: in the first case 40
    // characters come before 1e400, so the error is at column 41.
    const Case cases[] = {
        // Crashes and hangs.
        {"a number out of range", {{"scenes/one.json", scene(R"({"name": "a", "position": [1e400, 0, 0]})")}}, {},
         {"<dir>/scenes/one.json: column 41: number out of range"}},
        {"a truncated font", {{"fonts/bad.ttf", truncatedFont()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf: not a usable TrueType font"}},
        {"a font with too many tables", {{"fonts/bad.ttf", tooManyTables()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf", "table directory"}},
        {"a font table past the end", {{"fonts/bad.ttf", farTable()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf", "past the end of the file"}},
        {"font glyphs past their table", {{"fonts/bad.ttf", badGlyphLocations()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf", "glyph"}},
        {"a PNG chunk name holding a line break",
         {{"textures/bad.png", chunkNameWithLineBreak()}, {"materials/m.json", R"({"texture": "textures/bad.png"})"},
          {"scenes/one.json", scene(R"({"name": "p", "mesh": {"shape": "quad", "material": "materials/m.json"}})")}}, {},
         {"<dir>/textures/bad.png: not a readable image", R"("A\nBC PNG chunk not known")"}},
        {"a font's character search that never ends", {{"fonts/bad.ttf", endlessCharacterSearch()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf", "entrySelector is 65535, expected at most 16"}},
        {"a font's composite part moved past 16 bits", {{"fonts/bad.ttf", compositeMovedFarOff()}, {"scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/bad.ttf"}})")}}, {},
         {"<dir>/fonts/bad.ttf", "a composite part moved outside the 16-bit coordinates"}},
        {"a template nested 200000 deep", {{"templates/deep.json", deepTemplate()}, {"scenes/one.json", R"({"include": [{"template": "templates/deep.json"}]})"}}, {},
         {"<dir>/templates/deep.json: column", "nest deeper than 256"}},
        {"--seconds nan", {}, {"--seconds", "nan"}, {"--seconds", "\"nan\""}},
        {"--dt nan", {}, {"--dt", "nan"}, {"--dt", "\"nan\""}},
        {"--frames beyond 64 bits", {}, {"--frames", "99999999999999999999"}, {"--frames", "99999999999999999999"}},
        {"--seed below zero", {}, {"--seed", "-1"}, {"--seed", "\"-1\""}},
        {"--size beyond an int", {}, {"--size", "99999999999x720"}, {"--size", "99999999999x720"}},
        // Silent wrong starts.
        {"a negative bomb count", {{"scenes/one.json", scene(uiBomb + R"({"bombAmmount": -1}}]})")}}, {},
         {"<dir>/scenes/one.json", "\"uiBombs\"", "bombAmmount", "from 0 to 99"}},
        {"a bomb count that wraps", {{"scenes/one.json", scene(uiBomb + R"({"bombAmmount": 4294967298}}]})")}}, {},
         {"<dir>/scenes/one.json", "bombAmmount"}},
        {"a position that becomes infinity", {{"scenes/one.json", scene(R"({"name": "a", "position": [0, 1e39, 0]})")}}, {},
         {"<dir>/scenes/one.json", "\"position\"", "[1]", "finite"}},
        {"a layer that wraps to 0", {{"scenes/one.json", scene(R"({"name": "a", "layer": 4294967296})")}}, {},
         {"<dir>/scenes/one.json", "\"layer\""}},
        {"a touch id that wraps to finger 0", {{"s.jsonl", R"({"frame": 0, "touch": {"id": 4294967296, "phase": "began", "px": [1, 1]}})"}},
         {"--input", "<dir>/s.jsonl"}, {"<dir>/s.jsonl: line 1", "\"id\""}},
        {"a missing later scene", {{"build.json", R"({"scenes": ["scenes/one.json", "scenes/gone.json"]})"}}, {},
         {"<dir>/build.json: scenes[1]: \"scenes/gone.json\" not found"}},
        {"a broken later scene", {{"scenes/two.json", R"({"objects": [)"}}, {}, {"<dir>/scenes/two.json", "not valid JSON"}},
        // A par per scene, or the stars of a level would be judged by its neighbour's par.
        {"a par list shorter than the scenes", {{"build.json", withPar("[1]")}}, {}, {"<dir>/build.json: par: expected an array of 2 whole numbers"}},
        {"a par that is no list", {{"build.json", withPar("2")}}, {}, {"<dir>/build.json: par: expected an array"}},
        {"a par of 0", {{"build.json", withPar("[1, 0]")}}, {}, {"<dir>/build.json: par[1]: expected a whole number from 1 to 99"}},
        {"a fractional par", {{"build.json", withPar("[1.5, 1]")}}, {}, {"<dir>/build.json: par[0]: expected a whole number"}},
        {"a par that wraps to 1", {{"build.json", withPar("[2, 4294967297]")}}, {}, {"<dir>/build.json: par[1]"}},
        {"a negative par", {{"build.json", withPar("[-1, 1]")}}, {}, {"<dir>/build.json: par[0]"}},
        {"a par given as text", {{"build.json", withPar("[\"2\", 1]")}}, {}, {"<dir>/build.json: par[0]"}},
        {"script lines out of frame order", {{"s.jsonl", "{\"frame\": 5, \"down\": \"Fire1\"}\n{\"frame\": 2, \"up\": \"Fire1\"}\n"}},
         {"--input", "<dir>/s.jsonl"}, {"<dir>/s.jsonl: line 2", "comes after frame 5"}},
        {"an input script that is a folder", {{"folder.jsonl/x", ""}}, {"--input", "<dir>/folder.jsonl"},
         {"<dir>/folder.jsonl: is a folder"}},
        {"an action name with a newline", {{"s.jsonl", R"({"frame": 0, "ju\nmp": 1})"}}, {"--input", "<dir>/s.jsonl"},
         {"<dir>/s.jsonl: line 1", R"("ju\nmp")"}},
        {"a template cycle", {{"templates/a.json", R"({"include": [{"template": "templates/b.json"}], "objects": []})"},
                              {"templates/b.json", R"({"include": [{"template": "templates/a.json"}], "objects": []})"},
                              {"scenes/one.json", R"({"include": [{"template": "templates/a.json"}]})"}}, {},
         {"<dir>/scenes/one.json: include cycle: \"templates/a.json\" includes itself through \"templates/b.json\""}},
        {"a huge number in a range message", {{"scenes/one.json", scene(uiBomb + R"({"bombAmmount": 1e308}}]})")}}, {},
         {"<dir>/scenes/one.json", "from 0 to 99"}},
    };
    for (const auto& c : cases) {
        const std::string dir = tempDir();
        // Each case starts from this complete, valid content, so its own files are the only thing
        // wrong.
        std::map<std::string, std::string> files = {
            {"build.json", R"({"scenes": ["scenes/one.json", "scenes/two.json"], "par": [1, 2]})"},
            {"scenes/one.json", kGoodScene},
            {"scenes/two.json", kGoodScene},
        };
        // Assignment replaces a base file of the same name, which insert would not do.
        for (const auto& [name, text] : c.files) files[name] = text;
        for (const auto& [name, text] : files) {
            // Also builds the case of a script that is a folder: writing "folder.jsonl/x" makes
            // folder.jsonl a directory.
            fs::create_directories(fs::path(dir + "/" + name).parent_path());
            writeFile(dir + "/" + name, text);
        }
        // Three frames keep a run short if the binary accepts a bad input. In the --seconds case
        // both bounds are then given, and the message must still be about the value nan.
        std::vector<std::string> args = {"--headless", "--content", dir, "--data-dir", dir + "/data", "--frames", "3"};
        for (const auto& a : c.args) args.push_back(expand(a, dir));
        const Outcome r = runBinary(args, dir);
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.what;
        // Only a single line break at the very end passes, so a second message or a missing line
        // end fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": not exactly one line: " << r.err;
        // Keeps the message from repeating a huge input, such as the 200000 brackets of the deep
        // template.
        EXPECT_LT(r.err.size(), 400u) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("piecefall: ", 0), 0u) << c.what << ": " << r.err;
        // The expected fragments are expanded too, so the message has to contain the full path of
        // the file in this case's folder.
        for (const auto& part : c.mustSay)
            EXPECT_NE(r.err.find(expand(part, dir)), std::string::npos) << c.what << ": " << r.err;
    }
}

// The base the cases start from plays: the faults above are the cases' own.
TEST(MalformedInput, TheBaseOfTheCasesRuns) {
    const std::string dir = tempDir();
    fs::create_directories(dir + "/scenes");
    writeFile(dir + "/build.json", R"({"scenes": ["scenes/one.json", "scenes/two.json"], "par": [1, 2]})");
    writeFile(dir + "/scenes/one.json", kGoodScene);
    writeFile(dir + "/scenes/two.json", kGoodScene);
    fs::create_directories(dir + "/fonts");
    writeFile(dir + "/fonts/good.ttf", font());
    // Replaces the plain scene written above with one that loads the undamaged font. The font
    // cases use the same text object, so their errors come from the changed bytes and not from the
    // font or the scene.
    writeFile(dir + "/scenes/one.json", scene(R"({"name": "t", "text": {"text": "A", "font": "fonts/good.ttf"}})"));
    const Outcome r = runBinary({"--headless", "--content", dir, "--data-dir", dir + "/data", "--frames", "3"}, dir);
    // Status 0 shows that the binary starts and finishes with this content, so a 2 in the cases
    // above is not simply how every run ends.
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace pf::test
