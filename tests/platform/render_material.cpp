// Materials shared and own, content errors of materials and meshes, and text layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenText.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrueType.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

// Checks materials, fonts and text by loading small JSON scenes into an engine and reading back
// what the renderers and layouts hold. A material file named by several objects gives them one
// shared object, so a write through one renderer shows in the others until a renderer takes its
// own copy. Bad content must come back as a failed result with a one-line error. On the text side
// layoutText computes a layout from scratch, and the caches and components are held to its
// results, being asked again after each change of text, font or size.
class MaterialTest : public test::TestWorld {};

TEST_F(MaterialTest, OwnMaterialChangesOnlyItsObject) {
    auto objs = load(R"({"objects": [
        {"name": "a", "mesh": {"shape": "cylinder", "material": "materials/render_white.json"}},
        {"name": "b", "mesh": {"shape": "cylinder", "material": "materials/render_white.json"}},
        {"name": "c", "mesh": {"shape": "cylinder", "material": "materials/render_white.json"}}]})");
    auto* a = objs[0]->get<MeshRenderer>();
    auto* b = objs[1]->get<MeshRenderer>();
    auto* c = objs[2]->get<MeshRenderer>();
    // Compares pointers, not values: two objects naming the same file must hold the same Material.
    // The steps below build on this, since a colour set through a is expected to show in b.
    ASSERT_EQ(a->sharedMaterial(), b->sharedMaterial());
    // Shared: every renderer with that material changes.
    a->sharedMaterial()->setColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(b->drawMaterial()->color, Color(1, 0, 0, 1));
    // Own: a copy made on first access, from the current shared colour; only b changes.
    b->material()->setColor("_Color", {0, 0, 1, 0.5f});
    EXPECT_TRUE(b->hasOwnMaterial());
    EXPECT_EQ(b->drawMaterial()->color, Color(0, 0, 1, 0.5f));
    // a and c still show the red set through the shared material, so writing to b's copy did not
    // write back to it.
    EXPECT_EQ(a->drawMaterial()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(c->drawMaterial()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(b->material(), b->material()) << "the copy is made once";
    // A later shared change no longer reaches the own copy.
    c->sharedMaterial()->color = {0, 1, 0, 1};
    EXPECT_EQ(b->drawMaterial()->color, Color(0, 0, 1, 0.5f));
    // The green was written through c and is read through a, while b keeps its blue with alpha
    // 0.5: the split between shared and own holds in both directions.
    EXPECT_EQ(a->drawMaterial()->color, Color(0, 1, 0, 1));
}

TEST_F(MaterialTest, ColourPropertiesAndFreshRuns) {
    auto objs = load(R"({"objects": [{"name": "s", "mesh": {"shape": "quad", "material": "materials/render_shadow.json"}},
                                      {"name": "t", "mesh": {"shape": "box", "color": [0.1, 0.1, 0.1]}}]})");
    Material* m = objs[0]->get<MeshRenderer>()->sharedMaterial();
    EXPECT_TRUE(m->hasProperty("_Color"));
    EXPECT_FALSE(m->hasProperty("_TintColor"));
    EXPECT_TRUE(m->transparent);
    ASSERT_TRUE(m->texture);
    EXPECT_EQ(m->texture->width, 64);
    // "color" in the scene gives the renderer a colour of its own.
    EXPECT_EQ(objs[1]->get<MeshRenderer>()->drawMaterial()->color, Color(0.1f, 0.1f, 0.1f, 1.0f));
    // Spoils the loaded material on purpose. If the object outlived the reset, the check at the
    // end would read all zeros instead of the colour from the file.
    m->color = {0, 0, 0, 0};
    // A new run reads the material file again.
    Engine::get().reset();
    // The engine is started again with the fixture's config before anything is loaded. The
    // pointers taken above, m and objs, belong to the earlier run and are not used from here on.
    Engine::get().init(config);
    auto again = load(R"({"objects": [{"name": "s", "mesh": {"material": "materials/render_shadow.json"}}]})");
    EXPECT_EQ(again[0]->get<MeshRenderer>()->sharedMaterial()->color, Color(1.0f));
}

TEST_F(MaterialTest, BadContentNamesTheFileAndThePlace) {
    const std::string dir = test::tempDir();
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    };
    // Each row gives a file name, its JSON text and a fragment the error must contain. In the line
    // break row the raw string holds a backslash and an n, which the JSON parser turns into a real
    // line break inside the key; the expected fragment has the two characters again, so the error
    // must escape the key when it quotes it.
    const Case cases[] = {
        {"bad_shader.json", R"({"shader": "phong"})", "\"shader\": expected \"lit\", \"unlit\", \"text\" or \"grid\""},
        {"bad_color.json", R"({"color": [1, 0]})", "\"color\": expected a colour"},
        {"bad_key.json", R"({"colour": [1, 0, 0]})", "unknown key \"colour\""},
        {"key_with_line_break.json", R"({"transpar\nent": true})", R"(unknown key "transpar\nent")"},
        {"bad_tex.json", R"({"texture": "@plaid"})", "\"texture\": texture \"@plaid\": expected @white"},
    };
    for (const Case& c : cases) {
        // The text is parsed here and the path is passed only to be named in errors; no such file
        // is written to the directory.
        auto r = Material::fromJson(nlohmann::json::parse(c.text), dir + "/" + c.file);
        ASSERT_FALSE(r.ok()) << c.file;
        EXPECT_NE(r.error().find(c.file), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
        // Holds for every row, but it is the key with a line break that puts it to the test:
        // echoed unescaped, that key would split the message in two.
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
    }
    // A scene naming an unknown shape fails its load with the object and field.
    auto built = buildObjects(nlohmann::json::parse(R"({"objects": [{"name": "p", "mesh": {"shape": "cone"}}]})"),
                              "scene.json");
    // The failure has to arrive as a result and not as an exception, with the scene file, the
    // field and the list of accepted shapes in one message.
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("scene.json"), std::string::npos) << built.error();
    EXPECT_NE(built.error().find("shape"), std::string::npos) << built.error();
    EXPECT_NE(built.error().find("expected box, cylinder, quad, sphere"), std::string::npos) << built.error();
}

// The font check refuses damage only: every font the game ships or finds on the system passes.
TEST_F(MaterialTest, EveryShippedAndSystemFontPassesTheFontCheck) {
    std::vector<std::string> fonts = {content::resolve("fonts/icons.ttf")};
    // The iterator throws if the directory does not exist, so a machine without these fonts fails
    // the test instead of skipping it.
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/fonts/truetype/dejavu"))
        if (e.path().extension() == ".ttf") fonts.push_back(e.path().string());
    // The icon font is one entry, so more than two means that at least two system fonts were
    // found. Without this an empty directory would leave the loop with almost nothing to check.
    ASSERT_GT(fonts.size(), 2u);
    for (const auto& f : fonts) {
        // The icon entry was added without looking at what resolve returned, so an empty path is
        // caught here, before it reaches the font reader.
        ASSERT_FALSE(f.empty()) << "no generated icon font";
        auto r = render::readTrueType(f);
        EXPECT_TRUE(r.ok()) << r.error();
    }
}

TEST_F(MaterialTest, TextLinesBreakAndCentre) {
    auto font = Asset<Font>::byName("fonts/DejaVuSans.ttf");
    ASSERT_TRUE(font.ok()) << font.error();
    const Font& f = *font.value().get();
    const TextLayout one = layoutText(f, "NEXT LEVEL", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    EXPECT_EQ(one.lines, 1);
    // Ten characters less one space leave nine quads.
    EXPECT_EQ(one.quads.size(), 9u) << "the space draws nothing";
    EXPECT_NEAR(one.min.x, -one.max.x, 1e-4f) << "centred on the anchor";
    // One line is exactly as high as the size passed in, here 1.0, whichever letters it holds.
    EXPECT_NEAR(one.max.y - one.min.y, 1.0f, 1e-4f);

    // With UpperLeft the anchor is the top left corner and y grows upwards, so two lines of size 1
    // run from y = 0 down to y = -2, and the wider line starts at x = 0.
    const TextLayout two = layoutText(f, "WIDE LINE\nI", 1.0f, TextAnchor::UpperLeft, TextAlignment::Center);
    EXPECT_EQ(two.lines, 2);
    EXPECT_NEAR(two.max.y, 0.0f, 1e-4f);
    EXPECT_NEAR(two.min.y, -2.0f, 1e-4f);
    EXPECT_NEAR(two.min.x, 0.0f, 1e-4f);
    // The short second line sits in the middle of the wide first one.
    const GlyphQuad& i = two.quads.back();
    EXPECT_NEAR((i.min.x + i.max.x) * 0.5f, (two.min.x + two.max.x) * 0.5f, 0.1f);
    // The second line covers y from -1 to -2; the bound of -0.9 leaves a tenth of a line for a
    // glyph that reaches slightly above it.
    EXPECT_LT(i.max.y, -0.9f) << "below the first line";

    // Non-ASCII letters of the translations are in the atlas.
    const TextLayout umlaut = layoutText(f, "Ü", 1.0f, TextAnchor::MiddleCenter, TextAlignment::Center);
    // The letter takes two bytes in UTF-8 but must give one quad, so the text is read by character
    // and not by byte.
    EXPECT_EQ(umlaut.quads.size(), 1u);
}

TEST_F(MaterialTest, TextMeshFollowsItsText) {
    auto objs = load(R"({"objects": [{"name": "t", "text": {"text": "B B", "size": 0.5}}]})");
    auto* tm = objs[0]->get<TextMesh>();
    EXPECT_EQ(tm->layout().quads.size(), 2u);
    tm->setText("B B B");
    EXPECT_EQ(tm->layout().quads.size(), 3u);
    // Six indices for each quad, two triangles: 3 * 6 = 18. No frame runs after setText, so the
    // mesh has to be brought up to date when it is asked for.
    EXPECT_EQ(tm->glyphMesh()->indices.size(), 18u);
    EXPECT_NEAR(tm->layout().max.y - tm->layout().min.y, 0.5f, 1e-4f);
}

// Cached layouts (3D text, screen labels) are made again exactly when an input changes.
TEST_F(MaterialTest, TextLayoutCachesFollowTextFontAndSize) {
    auto regular = Asset<Font>::byName("fonts/DejaVuSans.ttf");
    auto bold = Asset<Font>::byName("DejaVuSans-Bold.ttf");
    ASSERT_TRUE(regular.ok()) << regular.error();
    ASSERT_TRUE(bold.ok()) << bold.error();
    // Must stay ahead of the loop, whose "font" row is the first to lay out text with the bold
    // font and so builds its atlas.
    EXPECT_FALSE(bold.value()->built()) << "no atlas before a glyph is asked for";
    struct Case {
        const char* what;
        const char* text;
        bool boldFont;
        float size;
        bool relaid;
    };
    // The order of the rows matters, because each is compared with the one before it. The last row
    // repeats the inputs of the first and still expects a new layout: the cache remembers only its
    // latest inputs, not every layout it has made.
    const Case cases[] = {
        {"first use", "B B", false, 1.0f, true},       {"unchanged", "B B", false, 1.0f, false},
        {"text", "B B B", false, 1.0f, true},          {"unchanged again", "B B B", false, 1.0f, false},
        {"font", "B B B", true, 1.0f, true},           {"size", "B B B", true, 2.0f, true},
        {"back to the first", "B B", false, 1.0f, true},
    };
    TextLayoutCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Font& f = *(c.boldFont ? bold : regular).value().get();
        const TextLayout& got = cache.get(f, c.text, c.size, TextAnchor::MiddleCenter, TextAlignment::Center);
        EXPECT_EQ(cache.relaidOut(), c.relaid);
        // The reference for the cached result. It bypasses the cache, so it cannot disturb what
        // the next row finds there.
        const TextLayout fresh = layoutText(f, c.text, c.size, TextAnchor::MiddleCenter, TextAlignment::Center);
        ASSERT_EQ(got.quads.size(), fresh.quads.size());
        EXPECT_NEAR(got.max.x, fresh.max.x, 1e-5f);
        EXPECT_NEAR(got.max.y, fresh.max.y, 1e-5f);
    }
    EXPECT_TRUE(bold.value()->built());

    // The components keep their mesh and layout while nothing changes, and follow each change.
    auto objs = load(R"({"objects": [{"name": "t", "text": {"text": "B B", "size": 0.5}},
                                     {"name": "s", "screenText": {"text": "B", "fontSize": 20}}]})");
    auto* tm = objs[0]->get<TextMesh>();
    auto mesh = tm->glyphMesh();
    EXPECT_EQ(tm->glyphMesh(), mesh) << "unchanged text keeps its mesh";
    // Text and font go through setters, but characterSize is a plain field, so its change can be
    // noticed only when the mesh is next asked for. The changes add up: the last mesh has the new
    // text, the bold font and size 1.
    const std::function<void()> changes[] = {[&] { tm->setText("B B B"); }, [&] { tm->setFont(bold.value()); },
                                             [&] { tm->characterSize = 1.0f; }};
    for (const auto& change : changes) {
        change();
        EXPECT_NE(tm->glyphMesh(), mesh);
        mesh = tm->glyphMesh();
    }
    EXPECT_NEAR(tm->layout().max.y - tm->layout().min.y, 1.0f, 1e-4f);
    auto* st = objs[1]->get<ScreenText>();
    const Font& f = *regular.value().get();
    // With the anchor in the middle, max.y is the distance from the centre to the top. It grows in
    // proportion to the font size, so going from 20 to 40 must double it.
    const float h20 = st->layout(f, TextAnchor::MiddleCenter, TextAlignment::Center).max.y;
    st->fontSize = 40;
    EXPECT_NEAR(st->layout(f, TextAnchor::MiddleCenter, TextAlignment::Center).max.y, 2 * h20, 1e-3f);
    st->text = "B B";
    EXPECT_EQ(st->layout(f, TextAnchor::MiddleCenter, TextAlignment::Center).quads.size(), 2u);
}

}  // namespace
}  // namespace pf
