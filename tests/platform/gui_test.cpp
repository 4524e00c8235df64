/*
 * Runs GUI passes against simulated input and checks which presses the buttons report and what the
 * pass records about its widgets. Input is set and sampled first, then widgets are drawn between
 * beginPass and endPass, and a button call itself returns whether it was pressed. Some tests drive
 * the passes by hand, while others load a probe component and let whole frames call its onGui. The
 * rest cover skins: how files are parsed and filled in, how errors read, and how long changes to a
 * shared skin last.
 */
#include <gtest/gtest.h>

#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"
#include "tests/support/TestWorld.h"

namespace pf {

// Draws one "OK" button and counts its presses.
class GuiProbe : public Behaviour {
public:
    int presses = 0;
    void onGui(Gui& g) override {
        // The box is drawn before the button, which makes it entry 0 of the dumped widgets and the
        // button entry 1.
        g.box({0, 0, 400, 300}, "panel");
        if (g.button({100, 100, 200, 50}, "OK")) ++presses;
    }
    // Reflection describes the component's field by name, alongside the registration below that
    // lets scene JSON create it with "type": "GuiProbe".
    static void reflect(TypeBuilder<GuiProbe>& t) { t.field("presses", &GuiProbe::presses); }
};
PF_REGISTER(GuiProbe);

namespace {

class GuiTest : public test::TestWorld {
protected:
    // One frame of input followed by one GUI pass drawing the OK button at (100, 100, 200, 50).
    bool pass(glm::vec2 pointer, bool held) {
        Input& in = Input::get();
        in.setPointerPixels(pointer);
        in.setButton("Fire1", held);
        // Sampling comes after both setters and before the pass, so the button is drawn against
        // this frame's pointer and held state.
        in.sample();
        Gui& g = gui();
        g.beginPass();
        const bool pressed = g.button({100, 100, 200, 50}, "OK");
        g.endPass();
        return pressed;
    }
};

struct PressCase {
    const char* what;
    // Pointer positions, in pixels, while the button goes down and when it is let go.
    glm::vec2 down, up;
    bool pressed;
};

TEST_F(GuiTest, APressIsAPressAndAReleaseInsideTheButton) {
    // The button covers x 100 to 300 and y 100 to 150, so (290, 140) is still inside near its far
    // corner and (50, 50) is outside.
    const glm::vec2 in{150, 120}, in2{290, 140}, out{50, 50};
    const PressCase cases[] = {
        {"press and release inside", in, in, true},
        {"release at another point inside", in, in2, true},
        {"release outside", in, out, false},
        {"press outside, release inside", out, in, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the GUI and the input are reset, so a press begun in one case cannot finish in the
        // next.
        gui().reset();
        Input::get().reset();
        // An unheld pass at the same point comes first, so the next pass sees the button go down
        // there. Going down alone reports nothing; the press is reported on release.
        EXPECT_FALSE(pass(c.down, false));
        EXPECT_FALSE(pass(c.down, true));
        EXPECT_EQ(pass(c.up, false), c.pressed);
        EXPECT_FALSE(pass(c.up, false));  // one press is reported once
    }
}

TEST_F(GuiTest, TheFirstOfOverlappingButtonsTakesThePress) {
    Input& in = Input::get();
    int first = 0, second = 0;
    // Up, down, up is one whole click. The point (20, 20) lies in both buttons, whose shared area
    // runs from 10 to 100 on each axis.
    for (bool held : {false, true, false}) {
        in.setPointerPixels({20, 20});
        in.setButton("Fire1", held);
        in.sample();
        gui().beginPass();
        // The bool result adds 0 or 1, so the totals count presses over the three passes.
        first += gui().button({0, 0, 100, 100}, "A");
        second += gui().button({10, 10, 100, 100}, "B");
        gui().endPass();
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(GuiTest, ScriptClickPressesTheButtonWithThatTextInTheNextPass) {
    auto objs = load(R"({"objects": [{"name": "probe", "components": [{"type": "GuiProbe"}]}]})");
    frames(1);
    auto* probe = world().find("probe")->get<GuiProbe>();
    ScriptActions::get().find("click")->apply("OK");
    frames(1);
    // The click needs two frames: the count is still 0 after the first and 1 after the second. The
    // two frames after that show it is not repeated.
    EXPECT_EQ(probe->presses, 0);
    frames(1);
    EXPECT_EQ(probe->presses, 1);
    frames(2);
    EXPECT_EQ(probe->presses, 1);

    // The probe draws no "Cancel" button, so this click finds no match and ends up in the log
    // instead of failing silently.
    ScriptActions::get().find("click")->apply("Cancel");
    frames(2);
    bool logged = false;
    for (auto& l : log::captured()) logged = logged || l.text.find("click \"Cancel\"") != std::string::npos;
    EXPECT_TRUE(logged);
    // The value has to be a button text; a number is refused by check, before anything is applied.
    EXPECT_FALSE(ScriptActions::get().find("click")->check(42).ok());
}

TEST_F(GuiTest, EveryWidgetOfThePassIsDumped) {
    load(R"({"objects": [{"name": "probe", "components": [{"type": "GuiProbe"}]}]})");
    frames(2);
    const auto g = Engine::get().dump()["gui"];
    // Entries follow draw order, so the indexes below rely on onGui drawing the box first.
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]["kind"], "box");
    EXPECT_EQ(g[0]["text"], "panel");
    EXPECT_EQ(g[1]["kind"], "button");
    EXPECT_EQ(g[1]["rect"], nlohmann::json::array({100, 100, 200, 50}));
    EXPECT_EQ(g[1]["style"], "button");
    EXPECT_EQ(g[1]["textColor"].size(), 4u);
}

TEST_F(GuiTest, TextColourChangesBetweenWidgetsAndStaysOnTheSkin) {
    auto skin = Asset<Skin>::byName("skins/gui_test.json");
    ASSERT_TRUE(skin.ok()) << skin.error();
    Gui& g = gui();
    g.beginPass();
    g.setSkin(skin.value());
    // This is a copy, not a reference, so it still holds the old colour after the next line
    // overwrites the skin's.
    const Color before = g.skin()->button().normal.textColor;
    g.skin()->button().normal.textColor = {0, 0, 1, 1};
    g.button({0, 0, 10, 10}, "1");
    g.skin()->button().normal.textColor = before;
    g.button({0, 10, 10, 10}, "2");
    // Clearing the background changes the shared skin asset, not a copy private to this pass; the
    // later lookups by name depend on that.
    g.skin()->button().normal.background.clear();
    g.endPass();
    ASSERT_EQ(g.widgets().size(), 2u);
    // A widget records its colour when it is drawn, so restoring the skin afterwards leaves the
    // first button blue.
    EXPECT_EQ(g.widgets()[0].textColor, Color(0, 0, 1, 1));
    EXPECT_EQ(g.widgets()[1].textColor, Color(1, 1, 1, 1));
    // Everyone who loads the skin later in the run sees the change; a new run reads it afresh.
    EXPECT_TRUE(Asset<Skin>::byName("skins/gui_test.json").value()->button().normal.background.empty());
    // The reset drops the modified skin, so the next lookup gives the file's own "@white" again.
    Engine::get().reset();
    EXPECT_EQ(Asset<Skin>::byName("skins/gui_test.json").value()->button().normal.background, "@white");
}

TEST_F(GuiTest, SkinFilesFillStylesFromTheirBase) {
    auto skin = Asset<Skin>::byName("skins/gui_test.json").value();
    GuiStyle& b = skin->button();
    EXPECT_EQ(b.hover.textColor, Color(1, 1, 0, 1));
    EXPECT_EQ(b.active.textColor, Color(1, 1, 1, 1));  // not given: as normal
    EXPECT_FLOAT_EQ(b.fontSize, 0.05f);
    GuiStyle& big = skin->style("big");
    EXPECT_FLOAT_EQ(big.fontSize, 0.1f);
    // "big" has its own font size, yet its background colour is the button's: a style inherits
    // what it does not set.
    EXPECT_EQ(big.normal.backgroundColor, b.normal.backgroundColor);
    EXPECT_EQ(big.name, "big");
    EXPECT_EQ(skin->label().alignment, TextAnchor::UpperLeft);
    EXPECT_NE(skin->find("box"), nullptr);  // the engine's styles fill in what the file leaves out
}

TEST_F(GuiTest, BadSkinsAndStylesSayWhereAndWhat) {
    struct Case {
        const char* doc;
        const char* expect;
    } cases[] = {
        {R"({"styles": {"button": {"fontsize": 0.1}}})", "x.json: styles.button.fontsize: not a style key"},
        {R"({"styles": {"button": {"pad\nding": 6}}})", R"(x.json: styles.button."pad\nding": not a style key)"},
        {R"({"styles": {"a b\n": {"normal": {"text\nColor": 1}}}})", R"(styles."a b\n".normal."text\nColor": not a state key)"},
        {R"({"styles": {"button": {"normal": {"textColor": [1, 2]}}}})", "styles.button.normal.textColor: expected a colour"},
        {R"({"styles": {"button": {"alignment": "middle"}}})", "styles.button.alignment: expected upper-left"},
        {R"({"styles": {"b": {"extends": "nothing"}}})", "styles.b.extends: no style \"nothing\""},
        {R"({"styles": {"a": {"extends": "b"}, "b": {"extends": "a"}}})", "extend each other in a circle"},
        {R"({"colours": {}})", "x.json: \"colours\" is not a skin key"},
        {R"([1])", "x.json: expected"},
    };
    for (const auto& c : cases) {
        // The last argument is the name that error messages start with, as in "x.json:
        // styles.button.fontsize".
        auto r = Skin::parse(nlohmann::json::parse(c.doc), "skins/x.json", "x.json");
        ASSERT_FALSE(r.ok()) << c.doc;
        EXPECT_NE(r.error().find(c.expect), std::string::npos) << r.error();
        // Messages stay on one line even if a key contains a newline; such a key is quoted and
        // escaped, as in "pad\nding".
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
    }
    GuiStyle st;
    LoadContext ctx;
    ctx.where = "objects[0] \"win\" / js_EffectWinActivator: field \"customGuiStyle\"";
    // The part after '#' picks one style out of the skin file.
    EXPECT_TRUE(Codec<GuiStyle>::read("skins/gui_test.json#big", st, ctx).ok());
    EXPECT_FLOAT_EQ(st.fontSize, 0.1f);
    // The failed read targets the same st that is written out below, where its name is still
    // expected to be "big".
    Status bad = Codec<GuiStyle>::read("skins/gui_test.json#huge", st, ctx);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("has no style \"huge\""), std::string::npos) << bad.error();
    // A style written to a dump reads back as the same style.
    GuiStyle back;
    ASSERT_TRUE(Codec<GuiStyle>::read(Codec<GuiStyle>::write(st), back, ctx).ok());
    EXPECT_EQ(back.fontSize, st.fontSize);
    EXPECT_EQ(back.normal.background, st.normal.background);
    EXPECT_EQ(back.name, "big");
}

TEST_F(GuiTest, EachPassStartsWithTheDefaultSkin) {
    Gui& g = gui();
    g.beginPass();
    // The skin is set for this pass only; the next beginPass goes back to the default one.
    g.setSkin(Asset<Skin>::byName("skins/gui_test.json").value());
    g.endPass();
    g.beginPass();
    EXPECT_EQ(g.skin().name, "default");
    g.label({0, 0, 1, 1}, "x", "nosuchstyle");  // a missing style draws as a label, logged
    g.endPass();
    // The widget keeps the style name it was asked for, not that of the label style it falls back
    // to.
    EXPECT_EQ(g.widgets()[0].style, "nosuchstyle");
}

}  // namespace
}  // namespace pf
