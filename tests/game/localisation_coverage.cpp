// Every shipped dictionary covers every text the game translates, with the same keys in every
// language, in characters the game's font can draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "game/localisation/TextResolver.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
const std::string kContent = std::string(PF_SOURCE_DIR) + "/content";

const std::vector<std::string> kLanguages{"English", "German", "French", "Spanish", "Italian", "Portuguese",
                                          "Dutch", "Polish", "Russian", "Ukrainian", "Turkish", "Swedish"};

std::map<std::string, std::string> dictionary(const std::string& language) {
    return TextResolver::ParseDictionary(pf::test::readFile(kContent + "/text/" + language + ".txt"));
}

void addLines(std::set<std::string>& out, const std::string& text) {
    for (auto& line : TextResolver::SplitLines(text))
        if (!line.empty()) out.insert(line);
}

// Texts that stay as written: digits, placeholders filled in by code, single glyph captions.
bool translatable(const std::string& line) {
    if (line.find('<') != std::string::npos) return false;
    int letters = 0;
    for (unsigned char c : line)
        if (std::isalpha(c) || c >= 0x80) ++letters;
    return letters >= 2;
}

// The labels in the content: 3D texts ("text") and screen texts ("screenText"), except those in
// the bomb glyph font, and the "text" and "title" fields of components (the panels and their
// buttons translate those at set-up).
void collectLabels(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (j.contains("type") && j.contains("fields") && j["fields"].is_object())
            for (const char* field : {"text", "title"})
                if (j["fields"].contains(field) && j["fields"][field].is_string())
                    addLines(out, j["fields"][field].get<std::string>());
        for (const char* key : {"text", "screenText"}) {
            if (!j.contains(key) || !j[key].is_object()) continue;
            const auto& t = j[key];
            if (t.value("font", std::string()).find("bombfont") != std::string::npos) continue;
            if (t.contains("text") && t["text"].is_string()) addLines(out, t["text"].get<std::string>());
        }
        for (auto& [k, v] : j.items()) collectLabels(v, out);
    } else if (j.is_array()) {
        for (auto& v : j) collectLabels(v, out);
    }
}

std::set<std::string> gameTexts() {
    std::set<std::string> texts;
    // Component strings that go through Translate carry the prefix "_text".
    for (auto& [name, info] : pf::Registry::get().types()) {
        if (!info.make) continue;
        auto comp = info.make();
        for (auto& f : info.fields)
            if (f.name.rfind("_text", 0) == 0) {
                auto v = f.write(*comp);
                if (v.is_string()) addLines(texts, v.get<std::string>());
            }
    }
    for (auto& e : fs::recursive_directory_iterator(kContent)) {
        if (e.path().extension() != ".json") continue;
        auto doc = nlohmann::json::parse(pf::test::readFile(e.path().string()), nullptr, false);
        if (!doc.is_discarded()) collectLabels(doc, texts);
    }
    std::set<std::string> out;
    for (auto& t : texts)
        if (translatable(t)) out.insert(t);
    return out;
}

TEST(Dictionaries, EveryLanguageCoversEveryGameText) {
    const auto texts = gameTexts();
    ASSERT_TRUE(texts.count("Random level"));
    ASSERT_TRUE(texts.count("Restarting")) << "the defeat text is looked up line by line";
    for (auto& lang : kLanguages) {
        const auto dict = dictionary(lang);
        for (auto& t : texts) EXPECT_TRUE(dict.count(t)) << lang << ".txt has no line for \"" << t << "\"";
    }
}

TEST(Dictionaries, SameKeysEverywhereAndNoEmptyValues) {
    const auto english = dictionary("English");
    for (auto& lang : kLanguages) {
        const auto dict = dictionary(lang);
        for (auto& [k, v] : english) EXPECT_TRUE(dict.count(k)) << lang << " lacks \"" << k << "\"";
        for (auto& [k, v] : dict) {
            EXPECT_TRUE(english.count(k)) << lang << " has a key English lacks: \"" << k << "\"";
            EXPECT_FALSE(v.empty()) << lang << ": \"" << k << "\" translates to nothing";
        }
    }
}

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

class DictionaryFont : public pf::test::TestWorld {};

TEST_F(DictionaryFont, TheGameFontDrawsEveryCharacter) {
    for (const char* fontName : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"}) {
        auto font = pf::Asset<pf::Font>::byName(fontName);
        ASSERT_TRUE(font.ok()) << font.error();
        for (auto& lang : kLanguages)
            for (auto& [k, v] : dictionary(lang))
                for (char32_t c : decode(v))
                    EXPECT_NE(font.value()->glyph(c), nullptr)
                        << fontName << " cannot draw U+" << std::hex << static_cast<unsigned>(c) << " of " << lang;
    }
}

}  // namespace
