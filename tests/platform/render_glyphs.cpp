// The glyph set and the fonts that bake it: an atlas holds what the run shows, a character new
// to the run is baked when first asked for, and layouts made before a bake are made again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/GuiFit.h"
#include "platform/render/Font.h"
#include "platform/render/GlyphSet.h"
#include "platform/render/TextLayout.h"
#include "tests/support/Png.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// The set is shared by the whole run, so each case uses characters no other test shows.
TEST(GlyphSet, ReservingAddsOnlyNewDrawableCharactersAndMovesTheGeneration) {
    const struct {
        const char* what;
        char32_t c;
        bool added;
    } cases[] = {
        {"printable ASCII is always there", U'A', false}, {"a line break is never drawn", U'\n', false},
        {"a C1 control is never drawn", 0x85, false},      {"a new letter", 0x04E8, true},
        {"the same letter again", 0x04E8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = glyphs::generation();
        EXPECT_EQ(glyphs::reserve(c.c), c.added);
        EXPECT_EQ(glyphs::generation(), before + (c.added ? 1u : 0u));
    }
    EXPECT_TRUE(glyphs::contains(0x04E8));
    EXPECT_FALSE(glyphs::contains(U'\n'));
    glyphs::reserveText("\xD1\xB2\xD1\xB3");  // U+0472, U+0473
    EXPECT_TRUE(glyphs::contains(0x0472));
    EXPECT_TRUE(glyphs::contains(0x0473));
    const auto& all = glyphs::all();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no character twice";
}

TEST(GlyphSet, TheGuiAtlasTakesTheSetsCharactersInsideItsBlocksAsRanges) {
    const std::vector<char32_t> chars = {U' ', U'!', U'"', 0xE9, 0x3B1 /* Greek: not a GUI block */, 0x416, 0x417,
                                         0x419, 0x1F600 /* beyond 16 bits */};
    const std::vector<unsigned short> want = {0x20, 0x22, 0xE9, 0xE9, 0x416, 0x417, 0x419, 0x419, 0};
    EXPECT_EQ(guiAtlasRanges(chars), want);
    EXPECT_EQ(guiAtlasRanges({}), std::vector<unsigned short>{0});
}

class FontBake : public test::TestWorld {};

TEST_F(FontBake, ACharacterNewToTheRunIsBakedWhenAskedForAndStaleLayoutsAreMadeAgain) {
    auto font = Asset<Font>::byName("fonts/DejaVuSans.ttf");
    ASSERT_TRUE(font.ok()) << font.error();
    const Font& f = *font.value().get();
    TextLayoutCache other;
    ASSERT_EQ(other.get(f, "B", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center).quads.size(), 1u);
    const auto atlas = f.atlas();
    const std::uint32_t bakes = f.bakes();
    const int area = atlas->width * atlas->height;

    // U+0474 (Cyrillic izhitsa) is in no dictionary: the layout bakes it in, once.
    ASSERT_FALSE(glyphs::contains(0x0474));
    const TextLayout izhitsa = layoutText(f, "B\xD1\xB4", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_EQ(izhitsa.quads.size(), 2u) << "drawn, not a '?'";
    EXPECT_EQ(f.bakes(), bakes + 1);
    EXPECT_TRUE(glyphs::contains(0x0474));
    EXPECT_EQ(f.atlas(), atlas) << "the same texture, so batches keep it";
    EXPECT_TRUE(f.atlas()->dirty) << "uploaded again";
    other.get(f, "B", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_TRUE(other.relaidOut()) << "its atlas rectangle moved with the bake";
    other.get(f, "B", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_FALSE(other.relaidOut());

    // A character outside the blocks fonts bake (Armenian) never comes with a bake.
    const std::uint32_t afterMissing = f.bakes();
    EXPECT_EQ(f.glyph(0x0531), nullptr);
    EXPECT_EQ(f.glyph(0x0531), nullptr);
    layoutText(f, "\xD4\xB1", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_EQ(f.bakes(), afterMissing);

    // The whole Cyrillic block at once: the atlas grows to hold it, every letter drawn.
    std::string cyrillic;
    for (char32_t c = 0x410; c < 0x450; ++c) cyrillic += std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    const TextLayout all = layoutText(f, cyrillic, 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_EQ(all.quads.size(), 64u);
    EXPECT_GE(f.atlas()->width * f.atlas()->height, area);
    for (const GlyphQuad& q : all.quads) {
        EXPECT_LE(q.uvMax.x, 1.0f);
        EXPECT_LE(q.uvMax.y, 1.0f);
    }
}

// "BOARD" goes to the frame before a text whose characters are new to the run (in no dictionary)
// bakes the font again: drawn with the rectangles of the old atlas it would show other glyphs. The
// same texts in the other order (the bake first) are the picture it must match; 3D texts and
// screen labels alike.
TEST(FontFrame, TextsGatheredBeforeABakeDrawWithTheNewAtlas) {
    auto shot = [](int scene, std::string& skip) {
        const std::string out = test::tempDir() + "/texts" + std::to_string(scene) + ".png";
        auto r = test::runGame({"--headless", "--content", test::fixture("render_glyphs"), "--scene",
                                std::to_string(scene), "--frames", "1", "--size", "480x270", "--screenshot", out},
                               false);
        if (r.status == 2 && r.output.find("GL context") != std::string::npos) skip = r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        return test::readPng(out);
    };
    const struct {
        const char* what;
        int asciiFirst, bakeFirst;
    } cases[] = {{"3D texts", 0, 1}, {"screen labels", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string skip;
        const test::Image asciiFirst = shot(c.asciiFirst, skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
        const test::Image bakeFirst = shot(c.bakeFirst, skip);
        ASSERT_EQ(asciiFirst.px.size(), bakeFirst.px.size());
        ASSERT_FALSE(asciiFirst.px.empty());
        EXPECT_EQ(test::comparePixels(asciiFirst, bakeFirst, 24).far, 0) << "pixels drawn otherwise";
    }
}

}  // namespace
}  // namespace pf
