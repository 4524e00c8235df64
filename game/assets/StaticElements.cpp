/*
 * Keeps one shared set of assets alive. The first copy to be created records itself in the static
 * instance and marks its object persistent; a copy created while that reference holds destroys its
 * own object instead.
 */
#include "game/assets/StaticElements.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"

PF_REGISTER(StaticElements);

void StaticElements::reflect(pf::TypeBuilder<StaticElements>& t) {
    t.field("BombFont", &StaticElements::BombFont)
        .field("FontMaterial", &StaticElements::FontMaterial)
        .field("WhiteObjectFX", &StaticElements::WhiteObjectFX)
        .field("MildRepeatingExplosion", &StaticElements::MildRepeatingExplosion);
    t.staticField("instance", &StaticElements::instance);
}

void StaticElements::Init() {
    if (instance) {
        pf::world().destroy(object());
        return;
    }
    instance = pf::Ref<StaticElements>(this);
    object().markPersistent();
}
