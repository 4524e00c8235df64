// Text resources, the system language, the log capture and seeded random numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/text/Text.h"
#include "tests/support/TestWorld.h"

namespace pf::test {
namespace {

class TextAndLanguage : public TestWorld {};

// The expected names ignore letter case, the encoding after a dot and the variant after an at
// sign. For Chinese the region or script decides, so zh_HK gives ChineseTraditional while a bare
// zh stays Chinese. Neutral locales, the empty string and codes without a known language all give
// Unknown.
TEST_F(TextAndLanguage, LocaleNamesMapToEnglishLanguageNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "German"},     {"pt_BR", "Portuguese"},          {"zh_CN", "ChineseSimplified"},
        {"zh_TW", "ChineseTraditional"}, {"zh_HK.UTF-8", "ChineseTraditional"}, {"zh_Hant", "ChineseTraditional"},
        {"zh", "Chinese"},             {"en_US.UTF-8", "English"},       {"EN_gb", "English"},
        {"nb_NO", "Norwegian"},        {"sr_RS@latin", "SerboCroatian"}, {"fr", "French"},
        {"C", "Unknown"},              {"POSIX", "Unknown"},             {"C.UTF-8", "Unknown"},
        {"", "Unknown"},               {"xx_YY", "Unknown"},             {"tlh", "Unknown"},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(text::languageFromLocale(locale), language) << locale;
}

TEST_F(TextAndLanguage, SystemLanguageReadsTheLocaleVariablesInOrderAndTheOverrideWins) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "fr_FR", "es_ES", "German"},
        {nullptr, "fr_FR", "es_ES", "French"},
        {"", "", "es_ES", "Spanish"},
        {nullptr, nullptr, nullptr, "Unknown"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The variables belong to the whole process, so their values are copied here and put back at
    // the end. The flag keeps an unset variable apart from one set to an empty string.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    for (const auto& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            // A null entry unsets the variable and an empty string sets it to nothing. The third
            // case expects both empty values to be passed over, so that LANG gives Spanish.
            if (values[i]) {
                ::setenv(names[i], values[i], 1);
            } else {
                ::unsetenv(names[i]);
            }
        }
        // Drops the Italian override of the round before, which would otherwise hide the locale of
        // this case.
        text::resetLanguage();
        EXPECT_EQ(text::systemLanguage(), c.language);
        text::setLanguage("Italian");
        EXPECT_EQ(text::systemLanguage(), "Italian");
    }
    text::resetLanguage();
    for (int i = 0; i < 3; ++i) {
        if (had[i]) {
            ::setenv(names[i], saved[i].c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

TEST_F(TextAndLanguage, ResourcesComeByNameFromTheTextFolder) {
    auto t = text::resource("CoreSample");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, "Hello=Hallo\n");
    EXPECT_FALSE(text::resource("NoSuchLanguage").has_value());
    // Joined to the text folder, this path would lead back to the resource found above, so a miss
    // shows that the name itself is refused.
    EXPECT_FALSE(text::resource("../text/CoreSample").has_value());
    EXPECT_FALSE(text::resource("").has_value());
}

TEST_F(TextAndLanguage, TheLogCapturesEveryLineWithItsLevel) {
    // Lines logged during set-up would shift the indices 0 and 1 used below.
    log::clearCapture();
    log::info("one");
    log::error("two");
    ASSERT_EQ(log::captured().size(), 2u);
    EXPECT_EQ(log::captured()[0].level, log::Level::Info);
    EXPECT_EQ(log::captured()[1].text, "two");
    auto lines = Engine::get().dump()["log"];
    EXPECT_EQ(lines, nlohmann::json::parse(R"(["one", "error: two"])"));
    Engine::get().reset();
    EXPECT_TRUE(log::captured().empty());
}

TEST_F(TextAndLanguage, RandomRangesKeepTheirEndsAndASeedRepeats) {
    random::seed(7);
    std::set<int> seen;
    bool floatLow = false, floatHigh = false;
    // For evenly spread floats each outer band holds 0.01 of a span of 2, so 2000 draws should hit
    // each end about 10 times.
    for (int i = 0; i < 2000; ++i) {
        const int n = random::range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        seen.insert(n);
        const float f = random::range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        floatLow |= f < -0.99f;
        floatHigh |= f > 0.99f;
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(floatLow && floatHigh);
    EXPECT_EQ(random::range(5, 5), 5);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(random::range(5, 2), 5);
    EXPECT_EQ(random::range(2.0f, 2.0f), 2.0f);
    // The widest int range has a span that does not fit in an int. The lower end is written as a
    // subtraction because 2147483648 is not an int literal.
    EXPECT_EQ(random::range(-2147483647 - 1, 2147483647) < 2147483647, true);
    random::seed(42);
    const int a = random::range(0, 1000000);
    const float b = random::range(0.0f, 1.0f);
    // The draws must repeat in the same order and with the same ranges as after the first seeding.
    random::seed(42);
    EXPECT_EQ(random::range(0, 1000000), a);
    EXPECT_EQ(random::range(0.0f, 1.0f), b);
}

}  // namespace
}  // namespace pf::test
