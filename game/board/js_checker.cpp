/*
 * Drives a piece from two sides: onStart launches a routine for the opening punch and the
 * protection period, while onContact answers strikes at any time. The object's tag is the state
 * they share with the rest of the board. Other pieces, bombs and shredders read it to decide how
 * to treat this one.
 */
#include "game/board/js_checker.h"

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/render/ParticleEffect.h"
#include "platform/tween/Tween.h"

PF_REGISTER(js_checker);

void js_checker::reflect(pf::TypeBuilder<js_checker>& t) {
    t.field("crashSound", &js_checker::crashSound)
        .field("goMesh", &js_checker::goMesh)
        .field("goShadow", &js_checker::goShadow)
        .field("punchVector", &js_checker::punchVector)
        .field("skipStartPunch", &js_checker::skipStartPunch)
        .field("deathProtection", &js_checker::deathProtection);
    t.message("FixParticle", &js_checker::FixParticle);
}

void js_checker::onStart() {
    FixParticle();
    startCorutine();
}

void js_checker::FixParticle() {
    // The effect is found by position: index 2 is the third child, so reordering the children
    // changes which one is touched.
    pf::Object* third = object().child(2);
    if (!third) return;
    if (auto* fx = third->get<pf::ParticleEffect>()) fx->setCollision(false);
}

void js_checker::onContact(const pf::Contact& contact) {
    if (!contact.otherObject) return;
    // The other object's tag decides, so striking a piece that is still protected makes no crash
    // here.
    const std::string& tag = contact.otherObject->tag;
    if (tag != "Checker_white" && tag != "Checker_black") return;
    if (auto* source = object().get<pf::AudioSource>()) source->playOneShot(crashSound);
    if (pf::Object* mesh = goMesh.get()) pf::tween::punchScale(*mesh, punchVector, 1.0f);
    if (pf::Object* shadow = goShadow.get()) pf::tween::punchScale(*shadow, punchVector, 1.0f);
}

pf::Routine js_checker::startCorutine() {
    std::string oldTagContainer;
    if (!skipStartPunch) {
        // One set of arguments for both, so mesh and shadow move in step.
        pf::tween::Options opts;
        // Delay and duration are drawn per piece, so pieces pop at slightly different moments: one
        // may start after 0.104 s and last 0.7 s.
        opts.delay = pf::random::range(0.1f, 0.11f);
        const float time = pf::random::range(0.5f, 1.0f);
        const glm::vec3 amount(0.3f, 0.0f, 0.3f);
        if (pf::Object* mesh = goMesh.get()) pf::tween::punchScale(*mesh, amount, time, opts);
        if (pf::Object* shadow = goShadow.get()) pf::tween::punchScale(*shadow, amount, time, opts);
    }
    if (deathProtection > 0.0f) {
        // The tag holds the piece's colour, so it is saved before being replaced. With
        // deathProtection 2, a white piece fails the white and black tag tests for two seconds,
        // then is white again.
        oldTagContainer = object().tag;
        object().tag = "Checker_deathProtect";
        // Physics time: the piece becomes fair game at the same step at any frame rate.
        co_await pf::waitStepSeconds(deathProtection);
        object().tag = oldTagContainer;
        oldTagContainer.clear();
    }
}
