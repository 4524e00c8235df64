// Fitting widget text into its rectangle, measured with the font the GUI draws with (a CPU-only
// ImGui atlas: no window or GL context needed).
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <string>

#include "platform/gui/GuiFit.h"
#include "support/GuiFont.h"

namespace pf {
namespace {

// Style font sizes are fractions of this height, so 0.04 stands for 51.2 px and 0.1 for 128 px in
// the cases below.
constexpr float kScreenH = 1280.0f;

// WithGuiFont supplies font_, the font that both the fitting and the checks measure with, so a
// fitted size is judged by the same glyph widths it was computed from.
class GuiFitTest : public test::WithGuiFont<::testing::Test> {
protected:
    // The characters at which a line may end without cutting a word.
    static bool isBreak(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

    // Whether the text as drawn (the drawn lines, not the fitting's own measure) stays inside the
    // rect minus padding at that size, with no word cut in two by a wrap.
    static bool drawnInside(const std::string& text, const Rect& r, const GuiStyle& st, float size, float wrap,
                            std::string* why = nullptr) {
        // Padding comes off both sides: a 432 x 160 rect with padding 4 leaves 424 x 152. A 6 px
        // wide rect leaves -2, which no text can fit.
        const float innerW = r.w - 2 * st.padding, innerH = r.h - 2 * st.padding;
        // Each line is a pair of pointers into text rather than a copy, so text has to outlive the
        // lines. That is also what lets a line's end be compared with the end of the text.
        const auto lines = imguiTextLines(font_, text, size, wrap);
        const float height = size * static_cast<float>(lines.size());
        // The 0.01 px of slack absorbs float rounding when the fitted text fills the rect exactly.
        if (height > innerH + 0.01f) {
            if (why) *why = std::to_string(lines.size()) + " lines are " + std::to_string(height) + " px tall";
            return false;
        }
        for (const auto& l : lines) {
            // A wrap width of 0 and no maximum width measure the line as it stands, so one that is
            // too wide shows its full width instead of being wrapped again.
            const float w = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, l.begin, l.end).x;
            if (w > innerW + 0.01f) {
                if (why) *why = "line \"" + std::string(l.begin, l.end) + "\" is " + std::to_string(w) + " px wide";
                return false;
            }
            const char* textEnd = text.data() + text.size();
            // The end of the text is ruled out before *l.end is read, so the character read lies
            // within the text. Empty lines are skipped because they cannot cut a word. A break
            // after "Donau" in "Donaudampfschifffahrt" would be caught, since the next character
            // is 'd'.
            if (l.end != textEnd && l.end > l.begin && !isBreak(*l.end)) {
                if (why) *why = "line \"" + std::string(l.begin, l.end) + "\" ends inside a word";
                return false;
            }
        }
        return true;
    }

};

// StyleSize means the text fits unshrunk, Smaller that it was shrunk until it fitted, and Floor
// that it overflows even at the smallest size.
enum class Expect { StyleSize, Smaller, Floor };

struct FitCase {
    const char* what;
    std::string text;
    Rect rect;
    float fontSize;  // fraction of the screen height
    bool wordWrap;
    Expect expect;
};

TEST_F(GuiFitTest, ChosenSizeFitsAndIsTheStyleSizeWhenTheTextAlreadyFits) {
    const std::string help =
        "Keine Bomben mehr: Bleibt ein schwarzer Stein liegen, wenn alles stillsteht, beginnt das Level neu.";
    // Rects are x, y, width, height. In the low rect, 20 px less twice the padding of 4 leaves 12
    // px for one line, so the 51.2 px style has to shrink. The three-line text would need 153.6 px
    // and has 92.
    const FitCase cases[] = {
        {"short text in a roomy button", "OK", {0, 0, 120, 83}, 0.04f, false, Expect::StyleSize},
        {"long translation in a portrait button", "LEVEL GESCHAFFT!", {144, 800, 432, 160}, 0.1f, false,
         Expect::Smaller},
        {"the same text in a landscape button", "LEVEL GESCHAFFT!", {0, 0, 1100, 160}, 0.06f, false,
         Expect::StyleSize},
        {"Cyrillic translation in a portrait button", "УРОВЕНЬ ПРОЙДЕН!", {144, 800, 432, 160}, 0.1f, false,
         Expect::Smaller},
        {"a low rect limits the height", "A", {0, 0, 200, 20}, 0.04f, false, Expect::Smaller},
        {"lines of a non-wrapping text, too tall together", "EINS\nZWEI\nDREI", {0, 0, 300, 100}, 0.04f, false,
         Expect::Smaller},
        {"wrapped help text, too many lines", help, {182, 1112, 340, 97}, 0.0325f, true, Expect::Smaller},
        {"wrapped help text with room for its lines", help, {0, 0, 700, 400}, 0.0325f, true, Expect::StyleSize},
        {"a word wider than a wrapping rect is kept whole", "Donaudampfschifffahrt ist lang", {0, 0, 200, 400},
         0.04f, true, Expect::Smaller},
        {"text that fits nowhere stops at the floor", "A sentence far too long for this", {0, 0, 40, 20}, 0.04f,
         false, Expect::Floor},
        {"a rect narrower than its padding", "OK", {0, 0, 6, 6}, 0.04f, false, Expect::Floor},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        GuiStyle st;
        st.fontSize = c.fontSize;
        st.wordWrap = c.wordWrap;
        st.padding = 4.0f;
        const float base = c.fontSize * kScreenH;
        const GuiTextFit fit = fitGuiText(c.text, c.rect, st, kScreenH, imguiTextMeasure(font_));
        // A wrap width of 0 means no wrapping. A wrapping rect 340 px wide wraps at 332, the width
        // left inside the padding.
        EXPECT_EQ(fit.wrapWidth, c.wordWrap ? c.rect.w - 2 * st.padding : 0.0f);
        std::string why;
        switch (c.expect) {
            case Expect::StyleSize:
                // Exact equality is intended: text that already fits keeps the style's size
                // itself, not a value a search ended close to.
                EXPECT_EQ(fit.size, base);
                EXPECT_TRUE(fit.fits);
                EXPECT_TRUE(drawnInside(c.text, c.rect, st, fit.size, fit.wrapWidth, &why)) << why;
                break;
            case Expect::Smaller:
                // The size is bounded from both sides: it has to fit as drawn, and 2% more must
                // overflow or cut a word. A result that shrinks too far therefore fails as well.
                EXPECT_LT(fit.size, base);
                EXPECT_GE(fit.size, kGuiMinTextPixels);
                EXPECT_TRUE(fit.fits);
                EXPECT_TRUE(drawnInside(c.text, c.rect, st, fit.size, fit.wrapWidth, &why))
                    << why << " at " << fit.size << " px";
                // Just enough: a size a little larger no longer fits.
                EXPECT_FALSE(drawnInside(c.text, c.rect, st, fit.size * 1.02f, fit.wrapWidth))
                    << fit.size << " px is smaller than needed";
                break;
            case Expect::Floor:
                EXPECT_EQ(fit.size, kGuiMinTextPixels);
                // The floor size is still returned for drawing, and fits being false is what tells
                // the caller that the text overflows.
                EXPECT_FALSE(fit.fits);
                break;
        }
    }
}

TEST_F(GuiFitTest, SizesWithNothingToFitStayAsGiven) {
    GuiStyle st;
    st.fontSize = 0.04f;
    // Empty text counts as fitting even in a 1 x 1 rect, so the size stays at 51.2 px.
    const GuiTextFit empty = fitGuiText("", {0, 0, 1, 1}, st, kScreenH, imguiTextMeasure(font_));
    EXPECT_EQ(empty.size, 0.04f * kScreenH);
    EXPECT_TRUE(empty.fits);

    // A style set below the floor is not grown to it, even when it overflows.
    st.fontSize = 6.0f / kScreenH;
    const GuiTextFit tiny = fitGuiText("far too long for the rect", {0, 0, 30, 30}, st, kScreenH,
                                       imguiTextMeasure(font_));
    // 6 / 1280 * 1280 may not come back as exactly 6, hence the float comparison.
    EXPECT_FLOAT_EQ(tiny.size, 6.0f);
    EXPECT_FALSE(tiny.fits);
}

TEST_F(GuiFitTest, DrawnLinesFollowTheFontsWrapping) {
    struct LinesCase {
        std::string text;
        float wrap;
        std::vector<std::string> lines;
    };
    const float size = 20.0f;
    // Wrap widths are given in multiples of a measured word, so the cases do not depend on the
    // font's exact glyph widths. At 1.5 words a second word does not fit; at 2.8 two words and the
    // blank between them do.
    const float wordW = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, "AAAA").x;
    const LinesCase cases[] = {
        {"one line", 0.0f, {"one line"}},
        {"EINS\nZWEI", 0.0f, {"EINS", "ZWEI"}},
        {"EINS\n", 0.0f, {"EINS"}},
        {"A\n\nB", 0.0f, {"A", "", "B"}},
        // Room for one word a line: blanks at the wraps are dropped.
        {"AAAA AAAA   AAAA", wordW * 1.5f, {"AAAA", "AAAA", "AAAA"}},
        {"AAAA AAAA\nAAAA", wordW * 2.8f, {"AAAA AAAA", "AAAA"}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (const auto& l : imguiTextLines(font_, c.text, size, c.wrap)) got.emplace_back(l.begin, l.end);
        EXPECT_EQ(got, c.lines);
        // The fitting measures the same number of lines that are drawn.
        const float measuredH = imguiTextMeasure(font_)(c.text, size, c.wrap).y;
        // A line is as tall as the font size, so "A\n\nB" at 20 px measures 60 with its empty line
        // counted, while the newline ending "EINS\n" adds nothing and leaves 20.
        EXPECT_FLOAT_EQ(measuredH, size * static_cast<float>(c.lines.size()));
    }
}

}  // namespace
}  // namespace pf
