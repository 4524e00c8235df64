/*
 * Shows a card once per settings key and fits it around the boards. Creation decides whether the
 * card is still due; the update then waits until no tutorial panel is up, opens the card, places
 * it and stores the key. While the card stays open, later updates place it again if the screen
 * size changes.
 */
#include "game/levels/TeachingCard.h"

#include <algorithm>

#include "game/board/BoardView.h"
#include "game/display/ScreenOrientationMy.h"
#include "game/levels/Tutorial1.h"
#include "game/ui/js_panelBox.h"
#include "game/ui/js_panelButton.h"
#include "platform/core/Object.h"
#include "platform/render/Screen.h"
#include "platform/settings/Settings.h"

PF_REGISTER(TeachingCard);

void TeachingCard::reflect(pf::TypeBuilder<TeachingCard>& t) {
    t.field("key", &TeachingCard::key)
        .field("card", &TeachingCard::card)
        .field("portraitBelowBoard", &TeachingCard::portraitBelowBoard);
    t.message("Close", &TeachingCard::Close);
}

void TeachingCard::ForgetAll() { pf::Settings::get().removePrefix(kKeyPrefix); }

void TeachingCard::onCreate() {
    // An empty key means the card is never shown.
    pending_ = !key.empty() && !pf::Settings::get().has(key);
    if (card) card->setActive(false);
}

void TeachingCard::PlaceBesideBoard() {
    const int W = pf::Screen::width(), H = pf::Screen::height();
    if (W == placedW_ && H == placedH_) return;
    placedW_ = W;
    placedH_ = H;
    if (portraitTops_.empty()) {
        // The panel's own rect first: the shift is measured from its top.
        auto* box = card->get<js_panelBox>();
        if (!box) return;
        // Pointers to the live rects are kept with their original tops, so the panel and its
        // button components must outlive this list.
        portraitTops_.push_back({&box->portraitRect, box->portraitRect.y});
        for (auto* b : card->getAllInChildren<js_panelButton>(true)) portraitTops_.push_back({&b->portraitRect, b->portraitRect.y});
    }
    float boardsEnd = 0.0f;
    board::eachBoardOnScreen(W, H, [&](const std::string&, const board::ScreenBox& b) {
        boardsEnd = std::max(boardsEnd, b.rect.y + b.rect.h);
    });
    const float panelTop = portraitTops_.front().second;
    // The board ends are in pixels and the setting is a fraction, hence the product with H. With
    // no board on screen boardsEnd is 0, which counts as room.
    const bool below = portraitBelowBoard > 0.0f && !ScreenOrientationMy::IsLandscape() &&
                       boardsEnd < portraitBelowBoard * static_cast<float>(H);
    // Example: setting 0.6, height 1000, boards ending at 550 and a panel top of 0.2 give a shift
    // of 0.4, so a button at 0.35 goes to 0.75.
    const float shift = below ? portraitBelowBoard - panelTop : 0.0f;
    // Always counted from the original top, so repeated placing never adds up and a shift of 0
    // restores the layout.
    for (auto& [r, top] : portraitTops_) r->y = top + shift;
}

void TeachingCard::onUpdate() {
    if (card && card->activeSelf()) PlaceBesideBoard();
    // After the level's tutorial panel, if any: one panel at a time.
    if (!pending_ || Tutorial1::TutuorialIsActive || !card) return;
    pending_ = false;
    card->setActive(true);
    PlaceBesideBoard();
    // Stored as soon as it is shown, as the tutorial marks are.
    pf::Settings::get().setString(key, " ");
}

void TeachingCard::Close() {
    if (card) card->setActive(false);
}
