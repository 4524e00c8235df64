#include "platform/gui/GuiDraw.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/display/Display.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiFit.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/GlDraw.h"
#include "platform/render/GlyphSet.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/TrueType.h"
#include "platform/time/Time.h"

namespace pf::gui_draw {

namespace {

// Glyphs are rasterised once at this size and scaled to each style's size.
constexpr float kAtlasPixels = 64.0f;
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The fitted size and lines of one widget's text, kept from the widget drawn at the same place in
// the pass last frame and laid out again only when its text, font, rect or sizing changed.
struct TextCache {
    const ImFont* font = nullptr;
    std::string text;
    float w = -1, h = -1, screenH = -1, fontSize = -1, padding = -1;
    bool wordWrap = false;
    float size = 0;
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // offsets into text
    std::vector<float> widths;                               // each line's width at size
};

struct DrawState {
    bool ready = false;
    bool failed = false;
    std::map<std::string, ImFont*> fonts;  // file → font in the atlas
    // Font name → file, resolved once: resolving looks at the disk.
    std::map<std::string, std::string, std::less<>> fontFiles;
    bool atlasDirty = true;
    // The characters the atlas holds, as ImGui ranges (pairs, then 0), and the glyph set's
    // generation they were taken at.
    std::vector<ImWchar> ranges;
    std::uint32_t rangesAt = 0;
    std::map<std::string, std::shared_ptr<Texture>> images;
    std::vector<TextCache> texts;  // by the widget's place in the pass
    GLuint atlasTexture = 0;
};

DrawState& S() {
    static DrawState s;
    return s;
}

std::string findFontFile(const std::string& name) {
    if (name.empty()) return kDefaultFont;
    if (std::string f = content::resolve(name); !f.empty()) return f;
    const std::string system = "/usr/share/fonts/truetype/dejavu/" + std::filesystem::path(name).filename().string();
    if (std::filesystem::exists(system)) return system;
    if (std::filesystem::exists(name)) return name;
    log::error("GUI font \"" + name + "\" not found; using DejaVu Sans Bold");
    return kDefaultFont;
}

const std::string& fontFile(const std::string& name) {
    auto& files = S().fontFiles;
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(name, findFontFile(name)).first;
    return it->second;
}

// The atlas goes to the GPU as one alpha channel (a quarter of RGBA), white through the texture
// swizzle, and its CPU copy is freed at once: glyph rectangles are all that drawing needs later.
void uploadAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGenTextures(1, &S().atlasTexture);
    glBindTexture(GL_TEXTURE_2D, S().atlasTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    render::gl::uploadAlpha(width, height, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(S().atlasTexture)));
    io.Fonts->ClearTexData();
}

void dropAtlasTexture() {
    if (S().atlasTexture) glDeleteTextures(1, &S().atlasTexture);
    S().atlasTexture = 0;
}

// Glyphs are drawn at or below the atlas size, so the sideways oversampling ImGui does for small
// text at its own size (three times as wide) would only triple the atlas.
const ImFontConfig& atlasConfig() {
    static const ImFontConfig c = [] {
        ImFontConfig k;
        k.OversampleH = 1;
        return k;
    }();
    return c;
}

// Characters new to the glyph set in this pass's texts; the atlas is made again when the
// characters it should hold changed.
void takeCharacters(const std::vector<Gui::DrawItem>& items) {
    for (const auto& item : items)
        forEachCodePoint(item.text, [](char32_t c) {
            if (c >= 0x80 && !glyphs::contains(c)) glyphs::reserve(c);
        });
    auto& s = S();
    if (s.rangesAt == glyphs::generation() && !s.ranges.empty()) return;
    s.rangesAt = glyphs::generation();
    std::vector<ImWchar> ranges = guiAtlasRanges(glyphs::all());
    if (ranges == s.ranges) return;
    s.ranges = std::move(ranges);
    s.atlasDirty = true;
}

void rebuildAtlas() {
    S().texts.clear();  // the fonts are made anew: cached layouts would point at old ones
    ImGuiIO& io = ImGui::GetIO();
    dropAtlasTexture();
    io.Fonts->Clear();
    std::map<std::string, ImFont*> fonts;
    // ImGui's font reader trusts every offset in the file: it reads the very bytes that were
    // checked (not the file again), and only while the atlas is built.
    std::vector<std::vector<unsigned char>> checkedFiles;
    ImFontConfig config = atlasConfig();
    config.FontDataOwnedByAtlas = false;
    for (auto& [file, f] : S().fonts) {
        ImFont* font = nullptr;
        if (auto checked = render::readTrueType(file); !checked) {
            log::error(checked.error() + "; using ImGui's own font");
        } else {
            std::vector<unsigned char>& bytes = checkedFiles.emplace_back(std::move(checked.value()));
            font = io.Fonts->AddFontFromMemoryTTF(bytes.data(), static_cast<int>(bytes.size()), kAtlasPixels, &config,
                                                  S().ranges.data());
        }
        if (!font) font = io.Fonts->AddFontDefault();
        fonts[file] = font;
    }
    if (fonts.empty()) io.Fonts->AddFontDefault();
    S().fonts = fonts;
    uploadAtlas();
    // The glyphs are in the texture: the font files and configs the build read go.
    io.Fonts->ClearInputData();
    S().atlasDirty = false;
}

ImU32 col(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

ImTextureID imageTexture(const std::string& name) {
    auto& cache = S().images;
    auto it = cache.find(name);
    if (it == cache.end()) {
        auto t = render::loadTexture(name);
        if (!t) log::error("GUI background: " + t.error());
        it = cache.emplace(name, t ? t.value() : nullptr).first;
    }
    Texture* tex = it->second.get();
    if (!tex || tex->rgba.empty()) return nullptr;
    if (tex->glId == 0 || tex->dirty) {
        if (tex->glId == 0) glGenTextures(1, &tex->glId);
        glBindTexture(GL_TEXTURE_2D, tex->glId);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex->rgba.data());
        tex->dirty = false;
    }
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex->glId));
}

bool ensureReady() {
    auto& s = S();
    if (s.ready) return true;
    if (s.failed || !render::hasContext()) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init("#version 330")) {
        log::error("GUI: the OpenGL 3 back end could not start; the GUI is not drawn");
        ImGui::DestroyContext();
        s.failed = true;
        return false;
    }
    // The back end's own objects now, with its small default atlas dropped at once: left to the
    // first frame, it would bake (as RGBA) whatever atlas is current then, a second time.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    s.ready = true;
    s.atlasDirty = true;
    return true;
}

// The widget's fitted size and lines, from the cache when nothing that shapes them changed.
const TextCache& layoutOf(TextCache& c, ImFont* font, const Gui::DrawItem& item, float screenH) {
    const GuiStyle& st = item.style;
    if (c.font == font && c.text == item.text && c.w == item.rect.w && c.h == item.rect.h && c.screenH == screenH &&
        c.fontSize == st.fontSize && c.padding == st.padding && c.wordWrap == st.wordWrap)
        return c;
    c.font = font;
    c.text = item.text;
    c.w = item.rect.w;
    c.h = item.rect.h;
    c.screenH = screenH;
    c.fontSize = st.fontSize;
    c.padding = st.padding;
    c.wordWrap = st.wordWrap;
    const GuiTextFit fit = fitGuiText(item.text, item.rect, st, screenH, imguiTextMeasure(font));
    c.size = fit.size;
    c.lines.clear();
    c.widths.clear();
    const char* base = c.text.data();
    for (const GuiTextLine& line : imguiTextLines(font, c.text, fit.size, fit.wrapWidth)) {
        c.lines.emplace_back(static_cast<std::size_t>(line.begin - base), static_cast<std::size_t>(line.end - base));
        c.widths.push_back(font->CalcTextSizeA(fit.size, FLT_MAX, 0.0f, line.begin, line.end).x);
    }
    return c;
}

void drawItem(ImDrawList* dl, const Gui::DrawItem& item, float screenH, TextCache& cache) {
    const GuiStyle& st = item.style;
    const GuiStyleState& state = item.state == 2 ? st.active : item.state == 1 ? st.hover : st.normal;
    const ImVec2 a(item.rect.x, item.rect.y), b(item.rect.x + item.rect.w, item.rect.y + item.rect.h);
    // An image is tinted by the background colour (when it has one), so palettes can recolour it.
    ImTextureID image = state.background.empty() ? nullptr : imageTexture(state.background);
    if (image) {
        const Color tint = state.backgroundColor.a > 0.0f ? state.backgroundColor : Color(1.0f);
        dl->AddImage(image, a, b, ImVec2(0, 0), ImVec2(1, 1), col(tint));
    } else if (state.backgroundColor.a > 0.0f) {
        dl->AddRectFilled(a, b, col(state.backgroundColor), 0.0f);
    }
    if (item.text.empty()) return;
    ImFont* font = S().fonts[fontFile(st.font.empty() ? item.skinFont : st.font)];
    if (!font) return;
    const TextCache& lay = layoutOf(cache, font, item, screenH);
    const float size = lay.size;
    const float pad = st.padding;
    const float blockH = size * static_cast<float>(lay.lines.size());
    const int anchor = static_cast<int>(st.alignment);
    const int col3 = anchor % 3, row3 = anchor / 3;
    float y = item.rect.y + pad;
    if (row3 == 1) y = item.rect.y + (item.rect.h - blockH) * 0.5f;
    if (row3 == 2) y = item.rect.y + item.rect.h - pad - blockH;
    // Only text that overflows its rect is clipped: a clip rect of its own ends the GUI's batch, and
    // every extra draw call costs a software rasteriser an allocation or two.
    float widest = 0.0f;
    for (float lw : lay.widths) widest = std::max(widest, lw);
    const bool clip = widest > item.rect.w - 2.0f * pad || blockH > item.rect.h - 2.0f * pad;
    if (clip) dl->PushClipRect(a, b, true);
    // Each line takes the alignment on its own, so wrapped centred text stays centred line by line.
    const char* text = item.text.data();
    for (std::size_t i = 0; i < lay.lines.size(); ++i) {
        const float lw = lay.widths[i];
        float x = item.rect.x + pad;
        if (col3 == 1) x = item.rect.x + (item.rect.w - lw) * 0.5f;
        if (col3 == 2) x = item.rect.x + item.rect.w - pad - lw;
        dl->AddText(font, size, ImVec2(std::floor(x), std::floor(y)), col(state.textColor), text + lay.lines[i].first,
                    text + lay.lines[i].second);
        y += size;
    }
    if (clip) dl->PopClipRect();
}

void drawOverlay() {
    if (!ensureReady()) return;
    const auto& items = gui().drawList();
    // Every font a widget of this pass uses must be in the atlas before the frame begins.
    for (auto& item : items) {
        const std::string& f = fontFile(item.style.font.empty() ? item.skinFont : item.style.font);
        if (!S().fonts.count(f)) {
            S().fonts[f] = nullptr;
            S().atlasDirty = true;
        }
    }
    if (S().fonts.empty()) {
        S().fonts[kDefaultFont] = nullptr;
        S().atlasDirty = true;
    }
    takeCharacters(items);
    if (S().atlasDirty) rebuildAtlas();

    ImGuiIO& io = ImGui::GetIO();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    io.DisplaySize = ImVec2(w, h);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = std::max(1e-4f, time().unscaledDelta);
    // ImGui's own input comes from ours, so scripted input and touches reach it alike.
    const glm::vec2 p = Input::get().pointerTopLeft();
    io.MousePos = ImVec2(p.x, p.y);
    io.MouseDown[0] = Input::get().getButton("Fire1");
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    if (S().texts.size() < items.size()) S().texts.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) drawItem(dl, items[i], h, S().texts[i]);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace

void init(const EngineConfig&) { render::setOverlayDraw(drawOverlay); }

void shutdown() {
    auto& s = S();
    if (s.ready) {
        for (auto& [n, t] : s.images)
            if (t && t->glId) {
                glDeleteTextures(1, &t->glId);
                t->glId = 0;
            }
        dropAtlasTexture();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }
    s = DrawState{};
}

}  // namespace pf::gui_draw
