// Puts the game's texts into the device language. The first resolver of the run loads the
// dictionary of the system language once; every resolver's set-up rewrites the text labels and
// 3D texts loaded at that moment. Components that build their own strings call Translate.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Registry.h"

// The run's dictionary: absent until the first resolver is set up, then never replaced.
struct TextDictionary {
    bool loaded = false;
    std::map<std::string, std::string> entries;
};

namespace pf {
template <>
struct Codec<TextDictionary> {
    static constexpr bool isValue = false;
    static json write(const TextDictionary&) { return nullptr; }
};
}  // namespace pf

class TextResolver : public pf::Behaviour {
public:
    static constexpr char Separator = 61;  // '='
    static TextDictionary _dictionary;

    void onCreate() override;

    // Cuts a text at CR LF, CR and LF (CR LF is one break); empty pieces between breaks remain.
    static std::vector<std::string> SplitLines(std::string_view text);
    // Parses a dictionary text: key before the first '=', value up to the second; nothing
    // trimmed; the last of duplicate keys wins; empty lines and lines without '=' are skipped.
    static std::map<std::string, std::string> ParseDictionary(std::string_view text);
    // Reads the resource named after the language and logs "<language> dictionary: <entries>".
    static std::map<std::string, std::string> LoadDictionary(const std::string& language);
    // Rewrites every loaded screen text label and 3D text, active or not.
    static void TranslateAllText();
    // Line by line through the dictionary; lines joined with LF. Unchanged before any load.
    static std::string Translate(const std::string& text);

    static void reflect(pf::TypeBuilder<TextResolver>& t);
};
