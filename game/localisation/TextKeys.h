// The texts that content hands to the resolver: each line of a label is looked up as it is, so
// each such line must be a key of every dictionary.
#pragma once
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace localisation {

// Lines that stay as written are no keys: digits, placeholders that code fills in, one-glyph
// captions.
bool isTextKey(std::string_view line);

struct TextUse {
    std::string key;
    std::string object;  // name of the nearest object around it in the document ("" at the top)
};

// The keys of one scene or template document: lines of 3D texts and screen texts (not those in
// the bomb glyph font) and the "text", "title" and "_text..." fields of components (the panels
// and buttons translate those at set-up). References to other documents are not followed.
std::vector<TextUse> documentTextKeys(const nlohmann::json& doc);

// The keys in the default values of a component type's "_text..." fields (code translates them).
std::set<std::string> componentTextKeys(std::string_view type);

}  // namespace localisation
