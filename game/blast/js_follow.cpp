/*
 * Resolves the target handle afresh on each update, so a target that vanishes needs no clean-up
 * here.
 */
#include "game/blast/js_follow.h"

#include "platform/core/Object.h"

PF_REGISTER(js_follow);

void js_follow::reflect(pf::TypeBuilder<js_follow>& t) { t.field("target", &js_follow::target); }

void js_follow::onUpdate() {
    if (pf::Object* t = target.get()) object().transform().setPosition(t->transform().position());
}
