#include "game/levels/Stars.h"

#include "platform/settings/Settings.h"

namespace stars {
namespace {
// A string under a level's key is dropped with a line when the file is read.
const bool kKeys = pf::Settings::declarePrefix(kKeyPrefix, pf::Settings::Kind::Int);
}  // namespace

int Earned(int spent, int par) {
    if (par <= 0) return 0;
    if (spent <= par) return 3;
    return spent == par + 1 ? 2 : 1;
}

std::string Key(int scene) { return kKeyPrefix + std::to_string(scene + 1); }

int Best(int scene) {
    const int stored = pf::Settings::get().getInt(Key(scene), 0);
    return stored >= 1 && stored <= 3 ? stored : 0;
}

int Record(int scene, int earned) {
    const int best = Best(scene);
    if (earned <= best) return best;
    pf::Settings::get().setInt(Key(scene), earned);
    return earned;
}

void ForgetAll() { pf::Settings::get().removePrefix(kKeyPrefix); }

std::string Row(int count) {
    std::string row;
    for (int i = 0; i < count; ++i) row += kGlyph;
    return row;
}

}  // namespace stars
