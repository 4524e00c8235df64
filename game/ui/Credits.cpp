/*
 * Switches one credits panel on and off; onCreate keeps the first copy in instance, and Active
 * reports on that copy alone.
 */
#include "game/ui/Credits.h"

#include "game/ui/PanelInstance.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

PF_REGISTER(Credits);

void Credits::reflect(pf::TypeBuilder<Credits>& t) {
    t.field("_credits", &Credits::_credits);
    t.message("ShowCredits", &Credits::ShowCredits).message("GideCredits", &Credits::GideCredits);
    t.staticField("instance", &Credits::instance);
}

bool Credits::Active() {
    return panel::shown(instance.get());
}

void Credits::onCreate() {
    if (!panel::keepFirst(*this, instance)) return;
}

// The panel starts hidden and waits for ShowCredits; an unset _credits makes showing and hiding do
// nothing.
void Credits::onStart() {
    if (_credits) _credits->setActive(false);
}

void Credits::ShowCredits() {
    if (_credits) _credits->setActive(true);
}

void Credits::GideCredits() {
    if (_credits) _credits->setActive(false);
}
