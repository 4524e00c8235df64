// Skins: content/skins/*.json, {"font": "fonts/DejaVuSans-Bold.ttf", "styles": {"button": {...}}}.
// A style object: {"extends": "button", "normal": {"textColor": [r,g,b,a], "backgroundColor":
// [r,g,b,a], "background": "textures/x.png"}, "hover": {...}, "active": {...}, "font": "...",
// "fontSize": 0.04 (of the screen height), "alignment": "middle-center", "wordWrap": false,
// "padding": 4}. A style starts from the engine's style of its name (or from the style it
// extends); "hover" and "active" not given follow "normal".
#include <functional>
#include <set>

#include "platform/core/Scene.h"
#include "platform/gui/Gui.h"
#include "platform/log/Log.h"

namespace pf {

namespace {

// A key of the file in an error's path: as it is when a plain name, quoted otherwise (a key may
// hold a line break).
std::string member(const std::string& where, const std::string& key) {
    auto nameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    bool plain = !key.empty();
    for (const char c : key) plain = plain && nameChar(c);
    return where + "." + (plain ? key : quote(key));
}

// The enumerator's value is the index, so the nine names must stand in the order in which
// TextAnchor declares its values. writeStyle emits these names and applyStyle hands them to
// parseAnchor, so the two must agree on the spelling.
const char* anchorName(TextAnchor a) {
    static const char* names[] = {"upper-left",  "upper-center",  "upper-right", "middle-left", "middle-center",
                                  "middle-right", "lower-left", "lower-center", "lower-right"};
    return names[static_cast<int>(a)];
}

// Numbers go straight into c, so a failure partway leaves it half changed; the callers then give
// up the style they were building.
Status readColor(const json& j, Color& c, const std::string& where) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return Error{where + ": expected a colour [r, g, b, a]"};
    // Alpha is reset before the numbers are read, so a three-number colour is opaque whatever it
    // inherited: [1, 0.5, 0] over a base with alpha 0.85 ends with alpha 1.
    c.a = 1.0f;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!finiteFloat(j[i])) return Error{where + ": expected a colour [r, g, b, a] of finite numbers"};
        c[static_cast<int>(i)] = j[i].get<float>();
    }
    return {};
}

// Lays the keys present over st; a key left out keeps its inherited value. Unknown keys fail, so a
// misspelt one is reported instead of having no effect.
Status readState(const json& j, GuiStyleState& st, const std::string& where) {
    if (!j.is_object()) return Error{where + ": expected {\"textColor\", \"backgroundColor\", \"background\"}"};
    for (auto& [k, v] : j.items()) {
        const std::string at = member(where, k);
        if (k == "textColor") {
            if (Status s = readColor(v, st.textColor, at); !s) return s;
        } else if (k == "backgroundColor") {
            if (Status s = readColor(v, st.backgroundColor, at); !s) return s;
        } else if (k == "background") {
            // null takes away an inherited image, while leaving the key out keeps it.
            if (v.is_null()) {
                st.background.clear();
            } else if (v.is_string()) {
                st.background = v.get<std::string>();
            } else {
                return Error{at + ": expected the name of an image or null"};
            }
        } else {
            return Error{at + ": not a state key (expected textColor, backgroundColor or background)"};
        }
    }
    return {};
}

json writeState(const GuiStyleState& st) {
    return {{"textColor", Codec<Color>::write(st.textColor)},
            {"backgroundColor", Codec<Color>::write(st.backgroundColor)},
            {"background", st.background.empty() ? json(nullptr) : json(st.background)}};
}

// Applies a style object's keys over v (which already holds its base).
Status applyStyle(const json& j, GuiStyle& v, const std::string& where) {
    if (!j.is_object()) return Error{where + ": expected a style object"};
    const bool hasHover = j.contains("hover"), hasActive = j.contains("active");
    for (auto& [k, val] : j.items()) {
        const std::string at = member(where, k);
        // Both callers have already resolved "extends" into v, so the key is passed over here
        // instead of being reported as unknown.
        if (k == "extends") continue;
        if (k == "normal") {
            if (Status s = readState(val, v.normal, at); !s) return s;
        } else if (k == "hover") {
            // A given hover is laid over the base's hover, not over the new normal state.
            if (Status s = readState(val, v.hover, at); !s) return s;
        } else if (k == "active") {
            if (Status s = readState(val, v.active, at); !s) return s;
        } else if (k == "font") {
            if (!val.is_string()) return Error{at + ": expected the name of a font"};
            v.font = val.get<std::string>();
        } else if (k == "fontSize") {
            // The type test comes first because get<float>() throws on a string or an object. Zero
            // is refused and 1 accepted; 0.04 on a screen 1000 pixels tall gives text of 40
            // pixels.
            if (!val.is_number() || val.get<float>() <= 0.0f || val.get<float>() > 1.0f)
                return Error{at + ": expected a fraction of the screen height (0 to 1)"};
            v.fontSize = val.get<float>();
        } else if (k == "alignment") {
            if (!val.is_string() || !parseAnchor(val.get<std::string>(), v.alignment))
                return Error{at + ": expected upper-left, upper-center, ..., middle-center, ..., lower-right"};
        } else if (k == "wordWrap") {
            if (!val.is_boolean()) return Error{at + ": expected true or false"};
            v.wordWrap = val.get<bool>();
        } else if (k == "padding") {
            if (!finiteFloat(val) || val.get<float>() < 0.0f) return Error{at + ": expected pixels (0 or more)"};
            v.padding = val.get<float>();
        } else {
            return Error{at + ": not a style key (expected extends, normal, hover, active, font, fontSize, "
                              "alignment, wordWrap or padding)"};
        }
    }
    // Waits for the end of the loop because it copies the finished normal state, wherever that key
    // stood. Inherited states are replaced too: a "button" that sets only normal.textColor loses
    // the engine's hover background (red 0.32) and shows normal's (red 0.22) in all three states.
    // Without "normal", the base's hover and active stay.
    if (j.contains("normal")) {
        if (!hasHover) v.hover = v.normal;
        if (!hasActive) v.active = v.normal;
    }
    return {};
}

GuiStyle makeStyle(const std::string& name, Color text, Color bg, Color hoverBg, Color activeBg, TextAnchor a) {
    GuiStyle s;
    s.name = name;
    s.normal = {text, bg, ""};
    s.hover = {text, hoverBg, ""};
    s.active = {text, activeBg, ""};
    s.alignment = a;
    return s;
}

// A style named by "skins/x.json#button", or a style of the engine's default skin ("button").
Result<GuiStyle> namedStyle(const std::string& ref, const std::string& where) {
    const auto hash = ref.find('#');
    if (hash == std::string::npos) {
        // Built on first use and kept; the style is returned as a copy, so a caller's changes
        // don't reach this skin.
        static auto def = Skin::makeDefault();
        if (auto* s = def->find(ref)) return *s;
        return Error{where + ": no style " + quote(ref) + " (expected \"skins/<file>.json#<style>\" or button, label, box)"};
    }
    auto skin = Asset<Skin>::byName(ref.substr(0, hash));
    if (!skin) return Error{where + ": " + skin.error()};
    const std::string styleName = ref.substr(hash + 1);
    if (auto* s = skin.value()->find(styleName)) return *s;
    return Error{where + ": skin " + quote(ref.substr(0, hash)) + " has no style " + quote(styleName)};
}

std::map<std::string, std::shared_ptr<Skin>>& skinCache() {
    static std::map<std::string, std::shared_ptr<Skin>> cache;
    return cache;
}

// A loaded skin is kept under the name as given, so callers using the same name share one Skin and
// see each other's changes. A failure is not kept: the next request tries the file again.
Result<std::shared_ptr<Skin>> loadSkin(const std::string& name) {
    auto& cache = skinCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const std::string file = content::resolve(name);
    if (file.empty()) return Error{"no skin " + quote(name) + " in the content folders"};
    auto doc = content::readJson(file);
    if (!doc) return Error{doc.error()};
    auto skin = Skin::parse(doc.value(), name, file);
    if (!skin) return skin;
    cache[name] = skin.value();
    return skin;
}

// The lambda runs while the program's statics are initialised and hooks loadSkin into the asset
// system; the constant exists only to make that happen.
const bool kSkinLoader = [] {
    AssetLoader<Skin>::kind = "GUI skin";
    AssetLoader<Skin>::load = loadSkin;
    return true;
}();

}  // namespace

GuiStyle* Skin::find(const std::string& styleName) {
    auto it = styles_.find(styleName);
    return it == styles_.end() ? nullptr : &it->second;
}

// A missing style is stored under the asked name as a copy of "label", so the error is logged once
// per name and later lookups, find() included, succeed. The reference is to the stored style, so
// changes made through it last as long as the skin.
GuiStyle& Skin::style(const std::string& styleName) {
    if (auto* s = find(styleName)) return *s;
    log::error("GUI skin " + quote(name) + " has no style " + quote(styleName) + "; drawing it as a label");
    GuiStyle copy = styles_.count("label") ? styles_["label"] : GuiStyle{};
    copy.name = styleName;
    return styles_[styleName] = copy;
}

// Makes a new skin on each call, which lets parse() build a file's styles right on top of the
// result. Label and box have the same background in all three states, so they don't react to the
// pointer; label's is fully transparent.
std::shared_ptr<Skin> Skin::makeDefault() {
    auto skin = std::make_shared<Skin>();
    skin->name = "default";
    const Color white{1, 1, 1, 1};
    skin->styles_["button"] = makeStyle("button", white, {0.22f, 0.22f, 0.25f, 0.85f}, {0.32f, 0.32f, 0.36f, 0.9f},
                                        {0.12f, 0.12f, 0.14f, 0.95f}, TextAnchor::MiddleCenter);
    skin->styles_["label"] = makeStyle("label", white, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, TextAnchor::UpperLeft);
    skin->styles_["label"].wordWrap = true;
    skin->styles_["box"] = makeStyle("box", white, {0.1f, 0.1f, 0.12f, 0.7f}, {0.1f, 0.1f, 0.12f, 0.7f},
                                     {0.1f, 0.1f, 0.12f, 0.7f}, TextAnchor::UpperCenter);
    return skin;
}

// Starts from the engine's skin, so a file without "styles" still offers button, label and box.
// The first error abandons the whole skin; name identifies the result, while file serves the error
// messages.
Result<std::shared_ptr<Skin>> Skin::parse(const json& doc, const std::string& name, const std::string& file) {
    if (!doc.is_object()) return Error{file + ": expected {\"font\": ..., \"styles\": {...}}"};
    auto skin = makeDefault();
    skin->name = name;
    for (auto& [k, v] : doc.items()) {
        if (k == "font") {
            if (!v.is_string()) return Error{file + ": font: expected the name of a font"};
            skin->font = v.get<std::string>();
        } else if (k != "styles") {
            return Error{file + ": " + quote(k) + " is not a skin key (expected font or styles)"};
        }
    }
    if (!doc.contains("styles")) return skin;
    const json& styles = doc["styles"];
    if (!styles.is_object()) return Error{file + ": styles: expected an object of named styles"};
    // A style may extend another style of the same file, wherever that one stands in it.
    std::set<std::string> done, busy;
    std::function<Status(const std::string&)> build = [&](const std::string& sname) -> Status {
        // Names stay in busy after they are built, so this test must come before the circle test,
        // or a base shared by two styles would be taken for a circle. With a extending b and b
        // extending a, build(a) calls build(b), which calls build(a) again: a is busy but not
        // done, and the error is returned.
        if (done.count(sname)) return {};
        const std::string where = member(file + ": styles", sname);
        if (busy.count(sname)) return Error{where + ".extends: styles extend each other in a circle"};
        busy.insert(sname);
        // styles is const, so [] needs a key that exists; build is called just with names from the
        // object itself or after contains().
        const json& sj = styles[sname];
        GuiStyle base;
        if (sj.is_object() && sj.contains("extends")) {
            const json& ext = sj["extends"];
            if (!ext.is_string()) return Error{where + ".extends: expected the name of a style"};
            const std::string e = ext.get<std::string>();
            // A style of this file wins over an engine style of the same name. One that extends
            // its own name means the engine's: "button" extending "button" goes to namedStyle,
            // where without the second test it would count as a circle.
            if (styles.contains(e) && e != sname) {
                if (Status s = build(e); !s) return s;
                base = skin->styles_[e];
            } else {
                auto r = namedStyle(e, where + ".extends");
                if (!r) return Error{r.error()};
                base = r.value();
            }
        } else if (auto* s = skin->find(sname)) {
            // This style is not built yet, so what find() returns is still the engine's. Any other
            // new name starts from the label style, with its wrapping and clear background.
            base = *s;
        } else {
            base = skin->styles_["label"];
        }
        base.name = sname;
        if (Status s = applyStyle(sj, base, where); !s) return Error{s.error()};
        skin->styles_[sname] = base;
        done.insert(sname);
        return {};
    };
    for (auto& [sname, sj] : styles.items())
        if (Status s = build(sname); !s) return Error{s.error()};
    return skin;
}

namespace gui_detail {

// Skins are shared and changeable for a run; a new run reads them afresh.
void clearSkinCache() { skinCache().clear(); }

// v is assigned only on success, so after an error the caller's style is unchanged. An object is
// not laid over v's old value: it starts from its "extends" or from the engine's button.
Status readStyle(const json& j, GuiStyle& v, const std::string& where) {
    if (j.is_string()) {
        auto r = namedStyle(j.get<std::string>(), where);
        if (!r) return Error{r.error()};
        v = r.value();
        return {};
    }
    if (!j.is_object()) return Error{"expected a style: \"skins/<file>.json#<style>\" or a style object"};
    GuiStyle base;
    if (j.contains("extends")) {
        if (!j["extends"].is_string()) return Error{"extends: expected the name of a style"};
        auto r = namedStyle(j["extends"].get<std::string>(), where);
        if (!r) return Error{r.error()};
        base = r.value();
    } else {
        // The temporary skin lives until the end of this statement, long enough for its style to
        // be copied.
        base = *Skin::makeDefault()->find("button");
    }
    // writeStyle puts out a "name", but applyStyle would refuse that key, so it is taken here and
    // erased from a copy of the object.
    if (j.contains("name") && j["name"].is_string()) base.name = j["name"].get<std::string>();
    json rest = j;
    rest.erase("name");
    if (Status s = applyStyle(rest, base, "style"); !s) return s;
    v = base;
    return {};
}

// Writes the style in full, without "extends". As hover and active are both present, reading it
// back doesn't replace them with normal.
json writeStyle(const GuiStyle& v) {
    return {{"name", v.name},           {"normal", writeState(v.normal)}, {"hover", writeState(v.hover)},
            {"active", writeState(v.active)}, {"font", v.font},           {"fontSize", v.fontSize},
            {"alignment", anchorName(v.alignment)}, {"wordWrap", v.wordWrap}, {"padding", v.padding}};
}

}  // namespace gui_detail

}  // namespace pf
