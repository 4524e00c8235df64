#include "game/levels/TeachingCard.h"

#include <vector>

#include "game/levels/Tutorial1.h"
#include "platform/core/Object.h"
#include "platform/settings/Settings.h"

PF_REGISTER(TeachingCard);

void TeachingCard::reflect(pf::TypeBuilder<TeachingCard>& t) {
    t.field("key", &TeachingCard::key).field("card", &TeachingCard::card);
    t.message("Close", &TeachingCard::Close);
}

void TeachingCard::ForgetAll() {
    auto& store = pf::Settings::get();
    std::vector<std::string> keys;
    for (const auto& [k, v] : store.values())
        if (k.rfind(kKeyPrefix, 0) == 0) keys.push_back(k);
    for (const std::string& k : keys) store.remove(k);
}

void TeachingCard::onCreate() {
    pending_ = !key.empty() && !pf::Settings::get().has(key);
    if (card) card->setActive(false);
}

void TeachingCard::onUpdate() {
    // After the level's tutorial panel, if any: one panel at a time.
    if (!pending_ || Tutorial1::TutuorialIsActive || !card) return;
    pending_ = false;
    card->setActive(true);
    // Stored as soon as it is shown, as the tutorial marks are.
    pf::Settings::get().setString(key, " ");
}

void TeachingCard::Close() {
    if (card) card->setActive(false);
}
