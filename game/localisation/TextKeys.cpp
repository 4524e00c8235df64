/*
 * Gathers the lines that need a dictionary entry, either by walking a JSON document or by reading
 * the default values of a registered component type. Both ways cut texts with
 * TextResolver::SplitLines, as translation does, and filter them through isTextKey, so the keys
 * match what Translate looks up.
 */
#include "game/localisation/TextKeys.h"

#include <cctype>

#include "game/localisation/TextResolver.h"
#include "platform/core/Registry.h"

namespace localisation {

namespace {

void addLines(std::vector<TextUse>& out, const std::string& text, const std::string& object) {
    for (auto& line : TextResolver::SplitLines(text))
        if (isTextKey(line)) out.push_back({line, object});
}

bool isTextField(const std::string& name) { return name == "text" || name == "title" || name.rfind("_text", 0) == 0; }

void collect(const nlohmann::json& j, const std::string& object, std::vector<TextUse>& out) {
    if (j.is_array()) {
        for (auto& v : j) collect(v, object, out);
        return;
    }
    if (!j.is_object()) return;
    // An object without a name of its own passes on the one it was given, so a use is reported
    // under its nearest named ancestor.
    const std::string here = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : object;
    if (j.contains("type") && j.contains("fields") && j["fields"].is_object())
        for (auto& [field, v] : j["fields"].items())
            if (isTextField(field) && v.is_string()) addLines(out, v.get<std::string>(), here);
    for (const char* key : {"text", "screenText"}) {
        if (!j.contains(key) || !j[key].is_object()) continue;
        const auto& t = j[key];
        if (t.value("font", std::string()).find("bombfont") != std::string::npos) continue;
        if (t.contains("text") && t["text"].is_string()) addLines(out, t["text"].get<std::string>(), here);
    }
    // Descends into every member, so children and nested components are reached at any depth.
    for (auto& [k, v] : j.items()) collect(v, here, out);
}

}  // namespace

bool isTextKey(std::string_view line) {
    if (line.find('<') != std::string_view::npos) return false;
    int letters = 0;
    // Bytes from 0x80 up count as letters, so a single non-ASCII character in UTF-8 is already
    // enough. "OK" is a key, "A1" is not.
    for (unsigned char c : line)
        if (std::isalpha(c) || c >= 0x80) ++letters;
    return letters >= 2;
}

std::vector<TextUse> documentTextKeys(const nlohmann::json& doc) {
    std::vector<TextUse> out;
    collect(doc, "", out);
    return out;
}

std::set<std::string> componentTextKeys(std::string_view type) {
    std::set<std::string> keys;
    const auto& types = pf::Registry::get().types();
    auto it = types.find(type);
    // An unknown type, or one that cannot be made, yields an empty set.
    if (it == types.end() || !it->second.make) return keys;
    // Default values exist only in an instance, so one is made just to be read.
    auto comp = it->second.make();
    for (auto& f : it->second.fields) {
        if (f.name.rfind("_text", 0) != 0) continue;
        auto v = f.write(*comp);
        if (!v.is_string()) continue;
        std::vector<TextUse> found;
        addLines(found, v.get<std::string>(), "");
        for (auto& u : found) keys.insert(u.key);
    }
    return keys;
}

}  // namespace localisation
