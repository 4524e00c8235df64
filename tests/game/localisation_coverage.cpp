// Every shipped dictionary covers every text the game translates, with the same keys in every
// language, in characters the game's font can draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "game/localisation/TextKeys.h"
#include "game/localisation/TextResolver.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "platform/render/GlyphSet.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
// Gathers texts from two sources, the registered component types and the JSON documents below
// kContent, into one set and looks them up in each parsed dictionary. The dictionaries are also
// compared with the English one, and their values are decoded and checked for glyphs in two font
// files. Known texts are asserted before the coverage loop, since a loop over an empty set would
// pass without checking anything.
const std::string kContent = std::string(PF_SOURCE_DIR) + "/content";

// File names without ".txt"; a language left out of this list is not checked by these tests.
const std::vector<std::string> kLanguages{"English", "German", "French", "Spanish", "Italian", "Portuguese",
                                          "Dutch", "Polish", "Russian", "Ukrainian", "Turkish", "Swedish"};

std::map<std::string, std::string> dictionary(const std::string& language) {
    return TextResolver::ParseDictionary(pf::test::readFile(kContent + "/text/" + language + ".txt"));
}

std::set<std::string> gameTexts() {
    std::set<std::string> out;
    for (auto& [name, info] : pf::Registry::get().types())
        for (auto& key : localisation::componentTextKeys(name)) out.insert(key);
    for (auto& e : fs::recursive_directory_iterator(kContent)) {
        if (e.path().extension() != ".json") continue;
        // With exceptions off, a document that does not parse comes back discarded and is skipped
        // below, so one bad file does not end the collection.
        auto doc = nlohmann::json::parse(pf::test::readFile(e.path().string()), nullptr, false);
        if (doc.is_discarded()) continue;
        for (auto& use : localisation::documentTextKeys(doc)) out.insert(use.key);
    }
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

// Checks both directions, since a key missing from English would go unnoticed if only English keys
// were looked up. An empty value is refused because the translated line would then show nothing.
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

class DictionaryFont : public pf::test::TestWorld {};

// Works on code points, not bytes: the Cyrillic С takes two bytes in UTF-8 but is one glyph
// lookup, U+0421.
TEST_F(DictionaryFont, TheGameFontDrawsEveryCharacter) {
    for (const char* fontName : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"}) {
        auto font = pf::Asset<pf::Font>::byName(fontName);
        ASSERT_TRUE(font.ok()) << font.error();
        for (auto& lang : kLanguages)
            for (auto& [k, v] : dictionary(lang))
                for (char32_t c : pf::decodeUtf8(v))
                    EXPECT_NE(font.value()->glyph(c), nullptr)
                        << fontName << " cannot draw U+" << std::hex << static_cast<unsigned>(c) << " of " << lang;
    }
}

}  // namespace
