// Dictionary loading and line-by-line translation of the game's texts.
#include "game/localisation/TextResolver.h"

#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/render/GlyphSet.h"
#include "platform/render/ScreenText.h"
#include "platform/render/TextMesh.h"
#include "platform/text/Text.h"

TextDictionary TextResolver::_dictionary;

// Returns at least one piece: "" gives one empty line, and "a" CR LF CR LF "b" gives "a", "" and
// "b".
std::vector<std::string> TextResolver::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // is built.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::map<std::string, std::string> TextResolver::ParseDictionary(std::string_view text) {
    std::map<std::string, std::string> map;
    for (auto& line : SplitLines(text)) {
        if (line.empty()) continue;
        const auto first = line.find(Separator);
        // A line without a separator holds no entry; it is skipped rather than mapped to "".
        if (first == std::string::npos) continue;
        // Text after a second separator is dropped: "Next=Weiter=note" maps "Next" to "Weiter".
        const auto second = line.find(Separator, first + 1);
        std::string value = second == std::string::npos ? line.substr(first + 1)
                                                        : line.substr(first + 1, second - first - 1);
        map[line.substr(0, first)] = std::move(value);
    }
    return map;
}

std::map<std::string, std::string> TextResolver::LoadDictionary(const std::string& language) {
    std::map<std::string, std::string> map;
    // Without such a resource the map stays empty and the log line reports 0 entries.
    if (auto text = pf::text::resource(language)) map = ParseDictionary(*text);
    pf::log::info(language + " dictionary: " + std::to_string(map.size()));
    return map;
}

// A line with no entry passes through as it is, so a partly translated text keeps its other lines.
// CR LF in the input comes out as LF.
std::string TextResolver::Translate(const std::string& text) {
    if (!_dictionary.loaded) return text;
    std::string out;
    bool firstLine = true;
    for (auto& line : SplitLines(text)) {
        if (!firstLine) out += '\n';
        firstLine = false;
        if (!line.empty()) {
            auto it = _dictionary.entries.find(line);
            if (it != _dictionary.entries.end()) {
                out += it->second;
                continue;
            }
        }
        out += line;
    }
    return out;
}

// Labels translated earlier go through the dictionary again; they stay as they are unless the
// translation is itself a key with another value.
void TextResolver::TranslateAllText() {
    for (auto* label : pf::world().findAll<pf::ScreenText>(true)) label->text = Translate(label->text);
    for (auto* mesh : pf::world().findAll<pf::TextMesh>(true)) mesh->setText(Translate(mesh->getText()));
}

void TextResolver::onCreate() {
    if (!_dictionary.loaded) {
        _dictionary.entries = LoadDictionary(pf::text::systemLanguage());
        // Set even when no entries were found, so later resolvers do not load again and Translate
        // simply returns the lines unchanged.
        _dictionary.loaded = true;
        // The fonts bake the language's letters before the first text is drawn, not one at a time.
        for (const auto& [key, value] : _dictionary.entries) pf::glyphs::reserveText(value);
    }
    // Outside the condition on purpose of order: the dictionary must be filled first, and later
    // resolvers still have newly loaded labels to translate.
    TranslateAllText();
}

void TextResolver::reflect(pf::TypeBuilder<TextResolver>& t) { t.staticField("_dictionary", &_dictionary); }

PF_REGISTER(TextResolver);
