/*
 * Drives the tutorial panels of scenes 0 and 1 and the static flag that says one is open. Creation
 * checks the scene's stored mark, shows the first panel if the mark is absent, and raises the flag
 * to match. In scene 0 the close handlers pass from panel to panel, and the last one lowers the
 * flag; scene 1 has a single panel. Closing the final panel also activates the click controller's
 * repeating explosion.
 */
#include "game/levels/Tutorial1.h"

#include "game/blast/js_Click.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/settings/Settings.h"

PF_REGISTER(Tutorial1);

namespace {
void show(const pf::ObjRef& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

void Tutorial1::reflect(pf::TypeBuilder<Tutorial1>& t) {
    t.field("Object1", &Tutorial1::Object1)
        .field("Object2", &Tutorial1::Object2)
        .field("Object3", &Tutorial1::Object3)
        .field("OutOfBombs", &Tutorial1::OutOfBombs)
        .field("Level2Object", &Tutorial1::Level2Object);
    t.message("CloseFirstTutorial", &Tutorial1::CloseFirstTutorial)
        .message("CloseSecondTutorial", &Tutorial1::CloseSecondTutorial)
        .message("CloseThirdTutorial", &Tutorial1::CloseThirdTutorial)
        .message("CloseLevel2Tuturial", &Tutorial1::CloseLevel2Tuturial);
    t.staticField("TutuorialIsActive", &Tutorial1::TutuorialIsActive).staticField("instance", &Tutorial1::instance);
}

void Tutorial1::onCreate() {
    // The newest instance takes over, as each level may bring its own.
    instance = pf::Ref<Tutorial1>(this);
    auto& store = pf::Settings::get();
    const int scene = pf::SceneManager::get().activeIndex();
    if (scene == 0) {
        const bool first = !store.has("T1");
        // The panels are set explicitly either way, so whatever active state the scene gave them
        // does not matter.
        show(Object1, first);
        show(Object2, false);
        show(Object3, false);
        show(OutOfBombs, false);
        TutuorialIsActive = first;
        // Stored as soon as it is shown: a tutorial left unfinished is not shown again.
        if (first) store.setString("T1", " ");
    } else if (scene == 1) {
        const bool first = !store.has("T2");
        show(Level2Object, first);
        TutuorialIsActive = first;
        if (first) store.setString("T2", " ");
    }
}

void Tutorial1::onDisable() {
    // The level is being left (or the tutorial switched off) with a panel possibly still open:
    // a level without panels must not inherit a blocked shot.
    if (instance.get() == this) TutuorialIsActive = false;
}

// The flag stays raised here and in the second step, so the shot is held back across all three
// panels.
void Tutorial1::CloseFirstTutorial() {
    show(Object1, false);
    show(Object2, true);
}

void Tutorial1::CloseSecondTutorial() {
    show(Object2, false);
    show(Object3, true);
}

void Tutorial1::CloseThirdTutorial() {
    show(Object3, false);
    // The explosion at (0, 0) is triggered while the flag is still up; the flag is lowered only
    // afterwards.
    if (js_Click* click = js_Click::instance.get()) click->SimulateExplosion(0.0f, 0.0f);
    TutuorialIsActive = false;
    if (js_Click* click = js_Click::instance.get())
        if (click->MildRepeatingExplosion) click->MildRepeatingExplosion->setActive(true);
}

void Tutorial1::CloseLevel2Tuturial() {
    show(Level2Object, false);
    TutuorialIsActive = false;
    // Without a controller, or without that object on it, the panel still closes and the flag
    // still drops.
    if (js_Click* click = js_Click::instance.get())
        if (click->MildRepeatingExplosion) click->MildRepeatingExplosion->setActive(true);
}

void Tutorial1::HideOutOfBombs() {
    // Does nothing in a level that has no live tutorial instance.
    if (Tutorial1* t = instance.get()) show(t->OutOfBombs, false);
}
