// A one-panel card that names a new kind of thing the first time a level brings it: `card` is the
// panel (a js_panelBox with an OK button bound to Close), kept shut until its turn. It opens once no tutorial
// panel is up and, unlike the tutorial, does not hold the shot back: it names a thing, it does
// not stop play (and the level scripts play as before). It is shown once: the settings key `key`
// ("Card_" and a name) is stored when it opens. A progress reset forgets the
// cards with the tutorial marks.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class TeachingCard : public pf::Behaviour {
public:
    std::string key;  // settings key; presence means "shown"
    pf::ObjRef card;  // the panel
    // In portrait the card moves down to this fraction of the screen height (its buttons with
    // it) when every board ends above it, so the bomb icons and level number at the top stay in
    // view; a long board keeps it where it is. 0: it stays.
    float portraitBelowBoard = 0.0f;

    static constexpr const char* kKeyPrefix = "Card_";
    // Removes every card's key from the settings store.
    static void ForgetAll();

    // Bound to the card's OK button.
    void Close();

    void onCreate() override;
    void onUpdate() override;

    static void reflect(pf::TypeBuilder<TeachingCard>& t);

private:
    void PlaceBesideBoard();

    bool pending_ = false;
    int placedW_ = 0, placedH_ = 0;  // the screen the card was placed for
    std::vector<std::pair<glm::vec4*, float>> portraitTops_;  // each rect and its own top
};
