// Per-scene colour palette and its fan-out to the GUI components.
#include "game/ui/js_colorPalette.h"

#include "game/levels/js_uiSliding.h"
#include "game/ui/js_LevelRestart.h"
#include "game/ui/js_UiRestart.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

namespace {
// Reads one palette file. Any problem, from a missing file to an unknown key, returns an error
// naming the file or palette, and no half-read palette gets out. Keys that are absent are accepted
// and leave that colour as Palette initialises it.
pf::Result<std::shared_ptr<Palette>> loadPalette(const std::string& name) {
    const std::string file = pf::content::resolve(name);
    if (file.empty()) return pf::Error{"palette " + pf::quote(name) + ": no such file in the content folders"};
    auto doc = pf::content::readJson(file);
    if (!doc) return pf::Error{doc.error()};
    if (!doc.value().is_object()) return pf::Error{file + ": expected {\"name\", \"camera\": [r, g, b, a], ...}"};
    auto p = std::make_shared<Palette>();
    // Ties each JSON key to the field it fills, so the loop below can write straight into the
    // palette. A new colour needs a row here and a mention in the error text for unknown keys.
    const std::pair<const char*, pf::Color*> colours[] = {{"camera", &p->camera},
                                                          {"announcement", &p->announcement},
                                                          {"defeat", &p->defeat},
                                                          {"bombs", &p->bombs},
                                                          {"pause", &p->pause},
                                                          {"levelName", &p->levelName}};
    pf::LoadContext ctx;
    ctx.file = file;
    for (auto& [key, v] : doc.value().items()) {
        if (key == "name") {
            if (!v.is_string()) return pf::Error{file + ": \"name\": expected a string"};
            p->name = v.get<std::string>();
            continue;
        }
        pf::Color* out = nullptr;
        for (auto& [k, c] : colours)
            if (key == k) out = c;
        if (!out)
            return pf::Error{file + ": unknown key " + pf::quote(key) +
                             " (expected name, camera, announcement, defeat, bombs, pause, levelName)"};
        if (pf::Status s = pf::Codec<pf::Color>::read(v, *out, ctx); !s)
            return pf::Error{file + ": " + pf::quote(key) + ": " + s.error()};
    }
    return p;
}

// The initialiser is run for its side effect: it hooks loadPalette into the asset system during
// static initialisation, so no other code has to call it.
const bool kPaletteLoader = [] {
    pf::AssetLoader<Palette>::kind = "palette";
    pf::AssetLoader<Palette>::load = loadPalette;
    return true;
}();

// Returns null for an index outside the list, which callers take as "leave the colour alone". The
// pointer refers into the vector and is valid only until that list changes.
const pf::Color* entry(const std::vector<pf::Color>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
}

pf::MeshRenderer* rendererOf(const pf::ObjRef& ref) {
    pf::Object* o = ref.get();
    return o ? o->getInChildren<pf::MeshRenderer>(true) : nullptr;
}

// A 3D text drawn without a renderer keeps its colour on itself: that is its own material.
bool colourText(const pf::ObjRef& ref, const pf::Color& c) {
    pf::Object* o = ref.get();
    pf::TextMesh* t = o ? o->getInChildren<pf::TextMesh>(true) : nullptr;
    if (!t) return false;
    t->color = c;
    return true;
}

// Colours through the renderer's material if there is a renderer, otherwise on the 3D text. A
// renderer without a material ends the attempt; the text is not tried.
void colourOwn(const pf::ObjRef& ref, const std::vector<pf::Color>& list, int i) {
    const pf::Color* c = entry(list, i);
    if (!c) return;
    if (pf::MeshRenderer* r = rendererOf(ref)) {
        if (pf::Material* m = r->material()) m->setColor(*c);
        return;
    }
    colourText(ref, *c);
}
}  // namespace

void js_colorPalette::ReadPalettes() {
    // With no palettes assigned, the colour lists keep the values they already have.
    if (palettes.empty()) return;
    cameraColor.clear();
    AnnouncementColor.clear();
    DefeatColor.clear();
    BombsColor.clear();
    pauseColor.clear();
    LevelNameColor.clear();
    for (const auto& p : palettes) {
        // An empty entry is skipped in all six lists at once, so they stay parallel, but later
        // palettes move down: with A, empty, C, index 1 means C.
        if (!p) continue;
        cameraColor.push_back(p->camera);
        AnnouncementColor.push_back(p->announcement);
        DefeatColor.push_back(p->defeat);
        BombsColor.push_back(p->bombs);
        pauseColor.push_back(p->pause);
        LevelNameColor.push_back(p->levelName);
    }
}

// The lists must be built before GameColorsUpdate reads them. One random index then serves the
// scene colours, the sliding menu's skin, the HUD's skin and the restart button's style, so they
// change together; the pause menu follows too, as it borrows the sliding menu's skin. A missing
// object or component is passed over, and each receiver checks the index against its own list.
void js_colorPalette::onStart() {
    ReadPalettes();
    ActivePaletteIndex = pf::random::range(0, 3);
    GameColorsUpdate();
    if (pf::Object* o = SlidingMenu.get())
        if (auto* s = o->get<js_uiSliding>()) s->customSkinIndex = ActivePaletteIndex;
    if (pf::Object* o = guiMusic.get())
        if (auto* h = o->get<js_LevelRestart>()) h->customSkinIndex = ActivePaletteIndex;
    if (pf::Object* o = guiRestart.get())
        if (auto* r = o->get<js_UiRestart>()) r->customGuiStyleIndex = ActivePaletteIndex;
}

// Every target is handled on its own: a missing camera, text or list entry skips that one and the
// rest are still coloured. The defeat colour is not applied here but fetched through DefeatColour.
void js_colorPalette::GameColorsUpdate() {
    const int i = ActivePaletteIndex;
    if (pf::Camera* cam = pf::Camera::main())
        if (const pf::Color* c = entry(cameraColor, i)) cam->backgroundColor = *c;
    if (const pf::Color* c = entry(AnnouncementColor, i)) {
        if (pf::MeshRenderer* r = rendererOf(AnnouncementTxt)) {
            // The announcement goes through sharedMaterial, while colourOwn uses material; that is
            // why this text has its own branch.
            if (pf::Material* m = r->sharedMaterial()) m->setColor(*c);
        } else {
            colourText(AnnouncementTxt, *c);
        }
    }
    colourOwn(BombsTxt, BombsColor, i);
    colourOwn(pauseTxt, pauseColor, i);
    colourOwn(LevelNameTxt, LevelNameColor, i);
}

// Null when the active index has no defeat colour. The pointer refers into DefeatColor, so it must
// not be kept across a ReadPalettes call.
const pf::Color* js_colorPalette::DefeatColour() const { return entry(DefeatColor, ActivePaletteIndex); }

// The colour lists are registered beside palettes, but whenever palettes is not empty ReadPalettes
// replaces their contents at start.
void js_colorPalette::reflect(pf::TypeBuilder<js_colorPalette>& t) {
    t.field("ActivePaletteIndex", &js_colorPalette::ActivePaletteIndex)
        .field("palettes", &js_colorPalette::palettes)
        .field("cameraColor", &js_colorPalette::cameraColor)
        .field("AnnouncementTxt", &js_colorPalette::AnnouncementTxt)
        .field("AnnouncementColor", &js_colorPalette::AnnouncementColor)
        .field("BombsTxt", &js_colorPalette::BombsTxt)
        .field("BombsColor", &js_colorPalette::BombsColor)
        .field("pauseTxt", &js_colorPalette::pauseTxt)
        .field("pauseColor", &js_colorPalette::pauseColor)
        .field("LevelNameTxt", &js_colorPalette::LevelNameTxt)
        .field("LevelNameColor", &js_colorPalette::LevelNameColor)
        .field("DefeatColor", &js_colorPalette::DefeatColor)
        .field("SlidingMenu", &js_colorPalette::SlidingMenu)
        .field("guiMusic", &js_colorPalette::guiMusic)
        .field("guiRestart", &js_colorPalette::guiRestart);
}

PF_REGISTER(js_colorPalette);
