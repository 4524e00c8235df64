// Dictionary texts: parsing never crashes, no key or value holds a line break, no value an '=';
// translating any text with that dictionary never crashes either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if __has_include("game/localisation/TextResolver.h")
#include "game/localisation/TextResolver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto dict = TextResolver::ParseDictionary(text);
    for (const auto& [k, v] : dict) {
        if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n=") != std::string::npos)
            __builtin_trap();
    }
    TextResolver::_dictionary.loaded = true;
    TextResolver::_dictionary.entries = std::move(dict);
    (void)TextResolver::Translate(std::string(text));
    return 0;
}
#else
// Built before the text resolver exists: an empty target keeps the fuzz build whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
#endif
