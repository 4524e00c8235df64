#include "platform/gui/GuiFit.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace pf {

namespace {

// Layout widths carry float rounding; a hair over the inner size still fits.
constexpr float kSlack = 0.01f;
// Halving steps of the size search: far below a pixel for any screen size.
constexpr int kSearchSteps = 20;
constexpr float kWordMargin = 0.5f;  // pixels

// The widest word measured on its own (widths grow with the size alike, so it stays the widest).
std::string widestWord(const std::string& text, const GuiTextMeasure& measure, float size) {
    std::string best;
    float bestWidth = -1.0f;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\t' && text[j] != '\r') ++j;
        if (j > i) {
            std::string word = text.substr(i, j - i);
            const float w = measure(word, size, 0.0f).x;
            if (w > bestWidth) {
                bestWidth = w;
                best = std::move(word);
            }
        }
        i = j;
    }
    return best;
}

}  // namespace

GuiTextFit fitGuiText(const std::string& text, const Rect& rect, const GuiStyle& style, float screenHeight,
                      const GuiTextMeasure& measure) {
    const float base = style.fontSize * screenHeight;
    const float innerW = std::max(1.0f, rect.w - 2.0f * style.padding);
    const float innerH = std::max(1.0f, rect.h - 2.0f * style.padding);
    GuiTextFit fit{base, style.wordWrap ? innerW : 0.0f, true};
    if (text.empty() || !(base > 0.0f) || !measure) return fit;

    // Wrapping breaks a word inside it unless the word is narrower than the line (strictly, and
    // the font sums its advances in its own units), so the widest word keeps a margin.
    const std::string word = style.wordWrap ? widestWord(text, measure, base) : std::string();
    auto fitsAt = [&](float size) {
        const glm::vec2 block = measure(text, size, fit.wrapWidth);
        if (block.x > innerW + kSlack || block.y > innerH + kSlack) return false;
        return word.empty() || measure(word, size, 0.0f).x < innerW - kWordMargin;
    };
    if (fitsAt(base)) return fit;

    float lo = std::min(base, kGuiMinTextPixels);
    if (!fitsAt(lo)) {
        fit.size = lo;
        fit.fits = false;
        return fit;
    }
    float hi = base;
    for (int i = 0; i < kSearchSteps; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fitsAt(mid) ? lo : hi) = mid;
    }
    fit.size = lo;
    return fit;
}

GuiTextMeasure imguiTextMeasure(const ImFont* font) {
    return [font](const std::string& text, float size, float wrapWidth) {
        const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrapWidth, text.data(), text.data() + text.size());
        return glm::vec2(s.x, s.y);
    };
}

std::vector<GuiTextLine> imguiTextLines(const ImFont* font, const std::string& text, float size, float wrapWidth) {
    std::vector<GuiTextLine> out;
    const char* s = text.data();
    const char* const end = s + text.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    auto push = [&](const char* b, const char* e) {
        while (e > b && isBlank(e[-1])) --e;
        out.push_back({b, e});
    };
    const float scale = size / font->FontSize;
    while (true) {
        const char* nl = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        const char* paraEnd = nl ? nl : end;
        if (wrapWidth <= 0.0f || s == paraEnd) {
            push(s, paraEnd);
        } else {
            while (s < paraEnd) {
                const char* eol = font->CalcWordWrapPositionA(scale, s, paraEnd, wrapWidth);
                if (eol <= s) eol = s + 1;  // a glyph wider than the line still moves on
                push(s, eol);
                s = eol;
                while (s < paraEnd && isBlank(*s)) ++s;
            }
        }
        if (!nl) break;
        s = nl + 1;
    }
    // A closing '\n' adds no line, as in the font's own measure.
    if (out.size() > 1 && out.back().begin == out.back().end && !text.empty() && text.back() == '\n') out.pop_back();
    return out;
}

const unsigned short* guiGlyphRanges() {
    static_assert(sizeof(ImWchar) == sizeof(unsigned short), "16-bit ImGui characters expected");
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0400, 0x04FF, 0x2010, 0x205E, 0x20AC, 0x20AC, 0};
    return kRanges;
}

std::vector<unsigned short> guiAtlasRanges(const std::vector<char32_t>& chars) {
    std::vector<ImWchar> out;
    const ImWchar* blocks = guiGlyphRanges();
    for (char32_t c : chars) {
        bool in = false;
        for (const ImWchar* b = blocks; b[0] && !in; b += 2) in = c >= b[0] && c <= b[1];
        if (!in) continue;
        const auto w = static_cast<ImWchar>(c);
        if (!out.empty() && out.back() + 1 == w) {
            out.back() = w;
        } else {
            out.push_back(w);
            out.push_back(w);
        }
    }
    out.push_back(0);
    return out;
}

}  // namespace pf
