// Text resources by name from content/text/ and the system language.
#pragma once
#include <optional>
#include <string>

namespace pf::text {

// The resource "<name>.txt" under content/text/, or nothing when it does not exist.
std::optional<std::string> resource(const std::string& name);

// The language name for a locale string: "de_DE.UTF-8" -> "German", "pt_BR" -> "Portuguese",
// "zh_CN" -> "ChineseSimplified", "zh_TW" -> "ChineseTraditional"; anything else "Unknown".
std::string languageFromLocale(const std::string& locale);
// LC_ALL, then LC_MESSAGES, then LANG; overridden by setLanguage (the --language option).
std::string systemLanguage();
void setLanguage(const std::string& name);
void resetLanguage();

}  // namespace pf::text
