/*
 * Loads text resources by name and works out the language to use, as an English language name. The
 * answer comes from an override if one is set, or else from the locale environment variables, cut
 * down to a lowercase code and looked up in a table. Chinese is settled by region or script before
 * the table is reached. The override is shared by the whole process, so a change shows in the next
 * systemLanguage call.
 */
#include "platform/text/Text.h"

#include <cstdlib>
#include <map>

#include "platform/core/Scene.h"

namespace pf::text {
namespace {
std::string gOverride;

const std::map<std::string, std::string>& languages() {
    static const std::map<std::string, std::string> table{
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},
        {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},     {"de", "German"},
        {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},  {"id", "Indonesian"},
        {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},
        {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"},
        {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"sk", "Slovak"},    {"sl", "Slovenian"},  {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},
        {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"},
    };
    return table;
}
}  // namespace

std::optional<std::string> resource(const std::string& name) {
    // The name becomes part of a path, so a slash or two dots in a row anywhere in it give nullopt
    // before content is asked.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    std::string path = content::resolve("text/" + name + ".txt");
    if (path.empty()) return std::nullopt;
    auto t = content::readText(path);
    if (!t) return std::nullopt;
    return t.value();
}

std::string languageFromLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        // Only the part before the first separator counts: "pt_BR.UTF-8" leaves "pt", and "C"
        // leaves "c", which the table lacks, so it ends as "Unknown".
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "zh") {
        // Traditional script for Taiwan, Hong Kong and Macau, and an explicit Hant.
        if (locale.find("TW") != std::string::npos || locale.find("HK") != std::string::npos ||
            locale.find("MO") != std::string::npos || locale.find("Hant") != std::string::npos)
            return "ChineseTraditional";
        // "zh" without a region or script ("zh", "zh.UTF-8") does not say which.
        const char after = locale.size() > code.size() ? locale[code.size()] : '\0';
        if (after != '_' && after != '-') return "Chinese";
        return "ChineseSimplified";
    }
    auto it = languages().find(code);
    return it == languages().end() ? "Unknown" : it->second;
}

std::string systemLanguage() {
    // Returned as given, without a table lookup; an empty override counts as none.
    if (!gOverride.empty()) return gOverride;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // An empty variable counts as unset. The first one with a value decides even when it maps
        // to "Unknown": LC_ALL=C hides LANG=de_DE.
        if (v && *v) return languageFromLocale(v);
    }
    return "Unknown";
}

void setLanguage(const std::string& name) { gOverride = name; }
void resetLanguage() { gOverride.clear(); }

}  // namespace pf::text
