// Checks the generated sounds, the bomb font and the icon font as the game will load them.
//
// Needs the generated assets folder (the one holding sounds/ and fonts/), either compiled in or
// given on the command line (the command line wins):
//     target_compile_definitions(assetgen_test PRIVATE PF_ASSETS_DIR="${CMAKE_BINARY_DIR}/assets")
//     assetgen_test --assets-dir=/path/to/assets
// With PF_GEN_SOUNDS, PF_GEN_BOMBFONT and PF_GEN_ICONFONT defined as the generators' paths
// ($<TARGET_FILE:gen_sounds>, ...) it also reruns them and checks the
// output is byte-identical. Link GTest::gtest (not gtest_main: this file has its own main),
// nlohmann_json::nlohmann_json and PkgConfig::STB, and make the test depend on the `assets`
// target so the files exist before it runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path gAssetsDir =
#ifdef PF_ASSETS_DIR
    PF_ASSETS_DIR;
#else
    "";
#endif

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Wav {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
    double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0.0; }
};

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Walks the RIFF chunks the way a loader does; an error names what is wrong.
std::optional<Wav> parseWav(const std::vector<unsigned char>& b, std::string& error) {
    if (b.size() < 12 || std::string_view(reinterpret_cast<const char*>(b.data()), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(b.data() + 8), 4) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    if (le32(b.data() + 4) != b.size() - 8) {
        error = "RIFF size " + std::to_string(le32(b.data() + 4)) + " but file holds " +
                std::to_string(b.size() - 8);
        return std::nullopt;
    }
    Wav wav;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id(reinterpret_cast<const char*>(b.data() + at), 4);
        const std::uint32_t size = le32(b.data() + at + 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) {
            error = "chunk \"" + std::string(id) + "\" runs past the end";
            return std::nullopt;
        }
        if (id == "fmt " && size >= 16) {
            wav.format = le16(b.data() + body);
            wav.channels = le16(b.data() + body + 2);
            wav.rate = static_cast<int>(le32(b.data() + body + 4));
            wav.bits = le16(b.data() + body + 14);
            const std::uint32_t byteRate = le32(b.data() + body + 8);
            const std::uint16_t align = le16(b.data() + body + 12);
            if (align != wav.channels * wav.bits / 8 ||
                byteRate != static_cast<std::uint32_t>(wav.rate) * align) {
                error = "inconsistent block align or byte rate";
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "data before fmt";
                return std::nullopt;
            }
            if (size % 2 != 0) {
                error = "odd data size";
                return std::nullopt;
            }
            for (std::size_t i = 0; i < size; i += 2) {
                wav.samples.push_back(static_cast<std::int16_t>(le16(b.data() + body + i)));
            }
            return wav;
        }
        at = body + size + (size & 1);
    }
    error = "no data chunk";
    return std::nullopt;
}

double dbfs(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32767.0); }

struct SoundCase {
    const char* file;
    bool music;
    double minSeconds;
    double maxSeconds;
};

const SoundCase kSounds[] = {
    {"blast.wav", false, 0.6, 1.0},     {"crash.wav", false, 0.08, 0.25},
    {"shred.wav", false, 0.35, 0.7},    {"white_loss.wav", false, 0.6, 1.0},
    {"victory.wav", false, 1.5, 2.5},   {"defeat.wav", false, 1.2, 1.8},
    {"click.wav", false, 0.02, 0.1},    {"music1.wav", true, 30.0, 90.0},
    {"music2.wav", true, 30.0, 90.0},   {"music3.wav", true, 30.0, 90.0},
};

class SoundFile : public testing::TestWithParam<SoundCase> {
protected:
    void SetUp() override {
        ASSERT_FALSE(gAssetsDir.empty()) << "no assets folder: define PF_ASSETS_DIR or pass "
                                            "--assets-dir=";
        const fs::path path = gAssetsDir / "sounds" / GetParam().file;
        ASSERT_TRUE(fs::exists(path)) << path;
        std::string error;
        auto parsed = parseWav(readBytes(path), error);
        ASSERT_TRUE(parsed) << path << ": " << error;
        wav = std::move(*parsed);
    }
    Wav wav;
};

TEST_P(SoundFile, IsMono16BitPcmOfTheExpectedLength) {
    const SoundCase& c = GetParam();
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    if (c.music) {
        EXPECT_TRUE(wav.rate == 22050 || wav.rate == 44100) << wav.rate;
    } else {
        EXPECT_EQ(wav.rate, 44100);
    }
    EXPECT_GE(wav.seconds(), c.minSeconds);
    EXPECT_LE(wav.seconds(), c.maxSeconds);
}

TEST_P(SoundFile, LevelsAreSane) {
    const SoundCase& c = GetParam();
    ASSERT_FALSE(wav.samples.empty());
    int peak = 0;
    double sum = 0.0;
    for (std::int16_t s : wav.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        sum += s;
    }
    // A peak at full scale means the mix clipped before it was scaled.
    EXPECT_LT(dbfs(peak), -0.5) << "clipped or at full scale";
    EXPECT_GT(dbfs(peak), c.music ? -4.0 : -12.0) << "too quiet";
    if (c.music) {
        EXPECT_LT(dbfs(peak), -2.0);
    }
    const double mean = sum / static_cast<double>(wav.samples.size()) / 32767.0;
    EXPECT_LT(std::fabs(mean), 0.002) << "DC offset";
}

TEST_P(SoundFile, EndsWithoutAClick) {
    const auto& s = wav.samples;
    ASSERT_GE(s.size(), 2u);
    if (GetParam().music) {
        // Looping: the step from the last sample back to the first is no bigger than the
        // steps the music takes on either side of the seam (about 12 ms each way); a tail
        // cut off at the end shows up as a jump there.
        const std::size_t span = std::min<std::size_t>(256, s.size() / 2);
        int localStep = 0;
        for (std::size_t i = 1; i < span; ++i) {
            localStep = std::max({localStep, std::abs(s[i] - s[i - 1]),
                                  std::abs(s[s.size() - i] - s[s.size() - i - 1])});
        }
        EXPECT_LE(std::abs(s.back() - s.front()), localStep);
    } else {
        // A one-shot starts and stops at silence.
        EXPECT_LE(std::abs(s.front()), 64);
        EXPECT_LE(std::abs(s.back()), 64);
    }
}

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.file; }

std::string soundName(const testing::TestParamInfo<SoundCase>& param) {
    std::string name = param.param.file;
    name = name.substr(0, name.find('.'));
    std::erase(name, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Generated, SoundFile, testing::ValuesIn(kSounds), soundName);

TEST(Music, TracksAreDistinct) {
    ASSERT_FALSE(gAssetsDir.empty());
    std::vector<std::vector<unsigned char>> tracks;
    for (const char* f : {"music1.wav", "music2.wav", "music3.wav"}) {
        tracks.push_back(readBytes(gAssetsDir / "sounds" / f));
    }
    EXPECT_NE(tracks[0], tracks[1]);
    EXPECT_NE(tracks[0], tracks[2]);
    EXPECT_NE(tracks[1], tracks[2]);
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(std::size_t(y) * w + x) * 4]; }
};

class BombFont : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(gAssetsDir.empty());
        const fs::path dir = gAssetsDir / "fonts";
        std::ifstream in(dir / "bombfont.json");
        ASSERT_TRUE(in) << dir / "bombfont.json";
        font = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(font.is_discarded()) << "bombfont.json is not valid JSON";
        int n = 0;
        unsigned char* pixels =
            stbi_load((dir / "bombfont.png").c_str(), &image.w, &image.h, &n, 4);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        image.rgba.assign(pixels, pixels + std::size_t(image.w) * image.h * 4);
        stbi_image_free(pixels);
    }

    struct Rect {
        int x, y, w, h;
    };
    Rect rect(const nlohmann::json& g) const {
        return {g.at("x").get<int>(), g.at("y").get<int>(), g.at("w").get<int>(),
                g.at("h").get<int>()};
    }
    double coverage(Rect r) const {
        double sum = 0.0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) sum += image.at(x, y)[3] / 255.0;
        }
        return r.w * r.h > 0 ? sum / (r.w * r.h) : 0.0;
    }

    nlohmann::json font;
    Image image;
};

TEST_F(BombFont, DescribesTheImageAndTheCounterGlyphs) {
    ASSERT_TRUE(font.contains("glyphs"));
    EXPECT_EQ(font.at("size"), nlohmann::json::array({image.w, image.h}));
    const int lineHeight = font.at("lineHeight").get<int>();
    const int base = font.at("base").get<int>();
    EXPECT_GT(base, 0);
    EXPECT_LE(base, lineHeight);
    const auto& glyphs = font.at("glyphs");
    for (const char* code :
         {"B", " ", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "/"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(glyphs.contains(code));
        const auto& g = glyphs.at(code);
        for (const char* key : {"x", "y", "w", "h", "xoff", "yoff", "advance"}) {
            ASSERT_TRUE(g.contains(key) && g.at(key).is_number_integer()) << key;
        }
        EXPECT_GT(g.at("advance").get<int>(), 0);
        const Rect r = rect(g);
        if (std::string_view(code) == " ") continue;
        ASSERT_GT(r.w, 0);
        ASSERT_GT(r.h, 0);
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(r.x + r.w, image.w);
        ASSERT_LE(r.y + r.h, image.h);
        EXPECT_GT(coverage(r), 0.05);
        // Each of these reaches down to the baseline (within anti-aliasing) and stays inside
        // the line box, so a row of them lines up.
        const int top = g.at("yoff").get<int>();
        EXPECT_GE(top + r.h, base - 3);
        EXPECT_GE(top, 0);
        EXPECT_LE(top + r.h, lineHeight);
    }
}

TEST_F(BombFont, BombIsASolidRoundShape) {
    const Rect r = rect(font.at("glyphs").at("B"));
    ASSERT_GT(r.w * r.h, 0);
    // A round body with fuse and spark fills a good part of its box, but not all of it.
    const double c = coverage(r);
    EXPECT_GT(c, 0.3);
    EXPECT_LT(c, 0.8);
    // The body rests on the baseline: the lower middle of the box is ink.
    const auto& g = font.at("glyphs").at("B");
    const int bodyRow = font.at("base").get<int>() - g.at("yoff").get<int>() - r.h / 5;
    ASSERT_GT(bodyRow, 0);
    ASSERT_LT(bodyRow, r.h);
    int inked = 0;
    for (int x = r.x; x < r.x + r.w; ++x) inked += image.at(x, r.y + bodyRow)[3] > 200;
    EXPECT_GT(inked, r.w / 3);
}

TEST_F(BombFont, GlyphsTintCleanlyAndDoNotBleed) {
    std::vector<Rect> rects;
    for (const auto& [code, g] : font.at("glyphs").items()) {
        if (g.at("w").get<int>() > 0) rects.push_back(rect(g));
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect a = rects[i];
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Rect b = rects[j];
            EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                        b.y + b.h <= a.y)
                << "glyph rectangles overlap";
        }
        // A transparent rim: bilinear sampling at the edge must not pick up ink next door.
        for (int x = a.x; x < a.x + a.w; ++x) {
            EXPECT_EQ(image.at(x, a.y)[3], 0);
            EXPECT_EQ(image.at(x, a.y + a.h - 1)[3], 0);
        }
        for (int y = a.y; y < a.y + a.h; ++y) {
            EXPECT_EQ(image.at(a.x, y)[3], 0);
            EXPECT_EQ(image.at(a.x + a.w - 1, y)[3], 0);
        }
    }
    // White everywhere, so the material colour alone decides the glyph's colour.
    for (int y = 0; y < image.h; ++y) {
        for (int x = 0; x < image.w; ++x) {
            const unsigned char* p = image.at(x, y);
            if (p[3] > 0) {
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            }
        }
    }
}

// The icon font as the GUI reads it: through stb_truetype, at the size its atlas bakes.
class IconFont : public testing::Test {
protected:
    static constexpr float kPixels = 128.0f;  // per em: 1000 font units

    void SetUp() override {
        ASSERT_FALSE(gAssetsDir.empty());
        bytes = readBytes(gAssetsDir / "fonts" / "icons.ttf");
        ASSERT_FALSE(bytes.empty()) << gAssetsDir / "fonts" / "icons.ttf";
        ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), 0));
        scale = stbtt_ScaleForMappingEmToPixels(&info, kPixels);
    }

    struct Bitmap {
        int w = 0, h = 0, x0 = 0, y0 = 0;  // y0: the top row's distance above the baseline, negated
        std::vector<unsigned char> alpha;
    };
    Bitmap render(char code) const {
        Bitmap b;
        unsigned char* p = stbtt_GetCodepointBitmap(&info, scale, scale, code, &b.w, &b.h, &b.x0, &b.y0);
        if (p) b.alpha.assign(p, p + std::size_t(b.w) * b.h);
        stbtt_FreeBitmap(p, nullptr);
        return b;
    }
    // Coverage at a point in font units (y up from the baseline); 0 outside the bitmap.
    int inkAt(const Bitmap& b, double x, double y) const {
        const int px = static_cast<int>(std::floor(x * scale)) - b.x0;
        const int py = static_cast<int>(std::floor(-y * scale)) - b.y0;
        if (px < 0 || py < 0 || px >= b.w || py >= b.h) return 0;
        return b.alpha[std::size_t(py) * b.w + px];
    }

    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 0;
};

TEST_F(IconFont, EveryIconIsDrawnCentredInTheLine) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ASSERT_GT(ascent, 0);
    ASSERT_LT(descent, 0);
    const double middle = (ascent + descent) / 2.0 * scale;  // above the baseline, in pixels
    std::vector<int> seen;
    for (char code : std::string_view("MSR^e?<>X*")) {
        SCOPED_TRACE(std::string(1, code));
        const int glyph = stbtt_FindGlyphIndex(&info, code);
        ASSERT_NE(glyph, 0) << "not in the character map";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph), 0) << "shares a glyph with another icon";
        seen.push_back(glyph);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        const Bitmap b = render(code);
        ASSERT_GT(b.w * b.h, 0) << "draws nothing";
        double sum = 0;
        for (unsigned char a : b.alpha) sum += a / 255.0;
        const double cover = sum / (b.w * b.h);
        EXPECT_GT(cover, 0.12);
        EXPECT_LT(cover, 0.9);
        // Inside the line and the advance, and centred as a letter's middle would be.
        EXPECT_GE(-b.y0, 0.5 * kPixels) << "too small to read";
        EXPECT_LE(-b.y0, ascent * scale + 1);
        EXPECT_GE(-(b.y0 + b.h), descent * scale - 1);
        EXPECT_NEAR(-(b.y0 + b.h / 2.0), middle, 0.06 * kPixels);
        EXPECT_GE(b.x0, 0);
        EXPECT_LE(b.x0 + b.w, advance * scale + 1);
        EXPECT_NEAR(b.x0 + b.w / 2.0, advance * scale / 2.0, 0.06 * kPixels);
    }
    EXPECT_NE(stbtt_FindGlyphIndex(&info, ' '), 0);
    EXPECT_EQ(stbtt_FindGlyphIndex(&info, 'A'), 0) << "only the icons' letters are mapped";
}

// Points of each icon that must be ink or must be clear: holes (pips, keyhole, the gap between
// the pause bars) show that outlines wind the right way and parts were not filled over.
struct Probe {
    char code;
    double x, y;  // font units
    bool ink;
    const char* what;
};
const Probe kProbes[] = {
    {'*', 500, 300, true, "the star's middle"},
    {'*', 500, 650, true, "the top point"},
    {'*', 250, 600, false, "between the points"},
    {'M', 255, 20, true, "the first note's head"},
    {'M', 560, 300, false, "under the beam, between the stems"},
    {'M', 570, 630, true, "the beam"},
    {'S', 180, 300, true, "the speaker"},
    {'S', 560, 300, false, "between speaker and first wave"},
    {'S', 655, 300, true, "the first wave"},
    {'S', 730, 300, false, "between the waves"},
    {'S', 800, 300, true, "the second wave"},
    {'R', 500, 200, true, "the padlock's body"},
    {'R', 500, 520, false, "between padlock and ring"},
    {'R', 185, 355, true, "the turning arrow"},
    {'^', 330, 300, true, "the left bar"},
    {'^', 500, 300, false, "between the bars"},
    {'^', 670, 300, true, "the right bar"},
    {'e', 500, 290, false, "the ring's middle"},
    {'e', 195, 290, true, "the ring"},
    {'e', 734, 486, false, "the gap the arrow points into"},
    {'?', 500, 300, false, "the middle pip"},
    {'?', 300, 100, false, "a corner pip"},
    {'?', 400, 200, true, "the die between its pips"},
    {'<', 350, 300, true, "the left arrow"},
    {'<', 700, 300, true, "the left arrow's base"},
    {'<', 300, 600, false, "above the left arrow's tip"},
    {'>', 650, 300, true, "the right arrow"},
    {'>', 700, 600, false, "above the right arrow's tip"},
    {'X', 500, 167, false, "the keyhole"},
    {'X', 260, 0, true, "the padlock's body"},
    {'X', 500, 520, false, "inside the shackle"},
    {'X', 500, 630, true, "the shackle's top"},
};

TEST_F(IconFont, IconsKeepTheirPartsAndHoles) {
    for (const Probe& p : kProbes) {
        const Bitmap b = render(p.code);
        const int a = inkAt(b, p.x, p.y);
        if (p.ink)
            EXPECT_GT(a, 200) << p.code << ": " << p.what;
        else
            EXPECT_LT(a, 55) << p.code << ": " << p.what;
    }
}

#if defined(PF_GEN_SOUNDS) && defined(PF_GEN_BOMBFONT) && defined(PF_GEN_ICONFONT)
// The build must give the same files every time (fixed seeds, no clock, no uninitialised data).
TEST(Generators, AreDeterministic) {
    std::string made = (fs::temp_directory_path() / "pf-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path scratch = made;
    // Removed however the test leaves, a failed assertion too.
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } remove{scratch};
    struct Run {
        const char* exe;
        const char* sub;
        std::vector<const char*> files;
    };
    const Run runs[] = {
        {PF_GEN_SOUNDS, "sounds", {"blast.wav", "crash.wav", "music1.wav", "music3.wav"}},
        {PF_GEN_BOMBFONT, "fonts", {"bombfont.png", "bombfont.json"}},
        {PF_GEN_ICONFONT, "fonts", {"icons.ttf"}},
    };
    for (const Run& run : runs) {
        const fs::path out = scratch / run.sub;
        const std::string command = std::string("\"") + run.exe + "\" \"" + out.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const char* f : run.files) {
            EXPECT_EQ(readBytes(out / f), readBytes(gAssetsDir / run.sub / f)) << f;
        }
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view kFlag = "--assets-dir=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kFlag)) gAssetsDir = arg.substr(kFlag.size());
    }
    return RUN_ALL_TESTS();
}
