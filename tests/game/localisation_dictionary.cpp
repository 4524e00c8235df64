// Dictionary format and line-by-line translation.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/localisation/TextResolver.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/render/ScreenText.h"
#include "platform/render/TextMesh.h"
#include "platform/text/Text.h"
#include "support/TestWorld.h"

namespace {

using Map = std::map<std::string, std::string>;

// Covers three layers of TextResolver. Parsing turns raw text into a map of keys and values,
// translation looks up the lines of a text in the static _dictionary, and the component's set-up
// fills that dictionary from the current language's file and rewrites labels already loaded.
// Because _dictionary outlives a single test, the Translation fixture fills it before each case
// and clears it afterwards, and the set-up tests reset the language they change.
struct ParseCase {
    const char* name;
    std::string text;
    Map expected;
};

class DictionaryParse : public ::testing::TestWithParam<ParseCase> {};

// Compares whole maps, so an extra entry fails just as a missing one does.
TEST_P(DictionaryParse, Entries) { EXPECT_EQ(TextResolver::ParseDictionary(GetParam().text), GetParam().expected); }

// A line ends at LF, CR or CRLF, and blank lines give no entry. The key runs to the first "=" and
// the value to the second, so "a=b=c=d" yields "b" for "a" and drops the rest. Spaces belong to
// both parts, and a later duplicate replaces the earlier value.
INSTANTIATE_TEST_SUITE_P(
    Format, DictionaryParse,
    ::testing::Values(
        ParseCase{"plain", "Credits=Mitwirkende\n", {{"Credits", "Mitwirkende"}}},
        ParseCase{"two_separators", "a=b=c=d", {{"a", "b"}}},
        ParseCase{"spaces_kept", " Credits = Mitwirkende \n", {{" Credits ", " Mitwirkende "}}},
        ParseCase{"empty_value", "Restarting=\n", {{"Restarting", ""}}},
        ParseCase{"empty_key", "=nothing\nx=y", {{"", "nothing"}, {"x", "y"}}},
        ParseCase{"lf", "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"cr_only", "a=1\rb=2\r", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"crlf", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"mixed_breaks_and_blank_lines", "a=1\r\n\r\n\rb=2\n\nc=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        ParseCase{"last_line_without_break", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"duplicate_last_wins", "a=1\nb=2\na=3\n", {{"a", "3"}, {"b", "2"}}},
        ParseCase{"line_without_separator_skipped", "just words\na=1\n", {{"a", "1"}}},
        ParseCase{"utf8_untouched", "Random level=Случайный уровень\n", {{"Random level", "Случайный уровень"}}},
        ParseCase{"empty_text", "", {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct TranslateCase {
    const char* name;
    std::string text;
    std::string expected;
};

class Translation : public ::testing::TestWithParam<TranslateCase> {
protected:
    void SetUp() override {
        // Entries chosen to expose wrong lookups: "Credits" would end as "loop" if its value were
        // translated again, and an empty line would become "empty key" if the empty key were
        // looked up.
        TextResolver::_dictionary = {true, {{"Fail!!!", "Verloren!!!"}, {"Credits", "Mitwirkende"},
                                            {"Mitwirkende", "loop"}, {"gone", ""}, {"", "empty key"}}};
    }
    void TearDown() override { TextResolver::_dictionary = {}; }
};

TEST_P(Translation, LineByLine) { EXPECT_EQ(TextResolver::Translate(GetParam().text), GetParam().expected); }

// For "Fail!!!\r\n\r\nRestarting" the lines are "Fail!!!", an empty one and "Restarting". The
// first is found, the others stay as they are, and joining with LF gives
// "Verloren!!!\n\nRestarting".
INSTANTIATE_TEST_SUITE_P(
    Lines, Translation,
    ::testing::Values(TranslateCase{"known", "Credits", "Mitwirkende"},
                      // A value is not looked up again in the same call.
                      TranslateCase{"value_not_chained", "Credits", "Mitwirkende"},
                      TranslateCase{"unknown", "Victory!!!", "Victory!!!"},
                      TranslateCase{"fail_restarting_crlf", "Fail!!!\r\n\r\nRestarting", "Verloren!!!\n\nRestarting"},
                      TranslateCase{"cr_becomes_lf", "a\rb", "a\nb"},
                      TranslateCase{"empty_text", "", ""},
                      // The empty key is never looked up: empty lines stay empty.
                      TranslateCase{"empty_lines_kept", "\n\n", "\n\n"},
                      TranslateCase{"key_to_empty_value", "gone", ""},
                      TranslateCase{"case_sensitive", "credits", "credits"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A loaded dictionary turns line breaks into LF even around unknown lines; before loading, even
// CRLF is left alone.
TEST(TranslationBeforeLoad, ReturnsTextUnchanged) {
    TextResolver::_dictionary = {};
    EXPECT_EQ(TextResolver::Translate("Fail!!!\r\n\r\nRestarting"), "Fail!!!\r\n\r\nRestarting");
}

class ResolverSetUp : public pf::test::TestWorld {};

// Counts by the wording shared by the log lines, so an entry for any language is found.
int dictionaryLogLines() {
    int n = 0;
    for (auto& l : pf::log::captured())
        if (l.text.find(" dictionary: ") != std::string::npos) ++n;
    return n;
}

TEST_F(ResolverSetUp, LoadsOncePerRunAndLogsEntryCount) {
    const std::string dir = pf::test::tempDir();
    std::filesystem::create_directories(dir + "/text");
    // Mixes CRLF, a lone CR and LF. "broken line" has no separator and is dropped, which leaves
    // the 2 entries the log must report.
    pf::test::writeFile(dir + "/text/German.txt", "Credits=Mitwirkende\r\nbroken line\rRandom level=Zufallslevel\n\n");
    pf::content::setRoots({dir});
    pf::text::setLanguage("German");
    // Labels loaded before the resolver, active or not, are rewritten by its set-up.
    auto first = load(R"({"objects": [
        {"name": "hidden", "active": false, "text": {"text": "Credits"}},
        {"name": "label", "screenText": {"text": "Random level\nCredits"}},
        {"name": "tr", "components": [{"type": "TextResolver"}]}]})");
    ASSERT_TRUE(TextResolver::_dictionary.loaded);
    EXPECT_EQ(TextResolver::Translate("Credits"), "Mitwirkende");
    ASSERT_EQ(dictionaryLogLines(), 1);
    EXPECT_EQ(pf::log::captured().back().text, "German dictionary: 2");
    EXPECT_EQ(first[0]->get<pf::TextMesh>()->getText(), "Mitwirkende");
    EXPECT_EQ(first[1]->get<pf::ScreenText>()->text, "Zufallslevel\nMitwirkende");

    // A second resolver (a later scene) neither rereads the file nor logs again, but translates
    // what is loaded then.
    pf::test::writeFile(dir + "/text/German.txt", "Credits=changed\n");
    auto second = load(R"({"objects": [{"name": "new", "text": {"text": "Credits"}},
        {"name": "tr2", "components": [{"type": "TextResolver"}]}]})");
    EXPECT_EQ(dictionaryLogLines(), 1);
    EXPECT_EQ(TextResolver::Translate("Credits"), "Mitwirkende");
    EXPECT_EQ(second[0]->get<pf::TextMesh>()->getText(), "Mitwirkende");
    // The language is global state and would otherwise carry over into later tests.
    pf::text::resetLanguage();
}

TEST_F(ResolverSetUp, MissingLanguageGivesEmptyDictionaryWithoutFallback) {
    pf::text::setLanguage("Faroese");
    load(R"({"objects": [{"name": "tr", "components": [{"type": "TextResolver"}]}]})");
    // An absent language still counts as loaded, with no entries, so texts pass through in their
    // original wording.
    EXPECT_TRUE(TextResolver::_dictionary.loaded);
    EXPECT_TRUE(TextResolver::_dictionary.entries.empty());
    EXPECT_EQ(pf::log::captured().back().text, "Faroese dictionary: 0");
    EXPECT_EQ(TextResolver::Translate("Credits"), "Credits");
    pf::text::resetLanguage();
}

}  // namespace
