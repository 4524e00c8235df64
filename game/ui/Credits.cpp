#include "game/ui/Credits.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"

PF_REGISTER(Credits);

void Credits::reflect(pf::TypeBuilder<Credits>& t) {
    t.field("_credits", &Credits::_credits);
    t.message("ShowCredits", &Credits::ShowCredits).message("GideCredits", &Credits::GideCredits);
    t.staticField("instance", &Credits::instance);
}

bool Credits::Active() {
    Credits* c = instance.get();
    return c && !c->object().destroying() && c->object().activeSelf();
}

void Credits::onCreate() {
    if (instance && instance.get() != this) {
        // A later scene's copy: hidden at once so it never shows in the frame before it goes.
        object().setActive(false);
        pf::world().destroy(object());
        return;
    }
    instance = pf::Ref<Credits>(this);
    object().markPersistent();
}

void Credits::onStart() {
    if (_credits) _credits->setActive(false);
}

void Credits::ShowCredits() {
    if (_credits) _credits->setActive(true);
}

void Credits::GideCredits() {
    if (_credits) _credits->setActive(false);
}
