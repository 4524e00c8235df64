#include "game/blast/Arrow.h"

#include <glm/glm.hpp>

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

PF_REGISTER(Arrow);

void Arrow::reflect(pf::TypeBuilder<Arrow>& t) { t.field("_power", &Arrow::_power); }

void Arrow::onTriggerEnter(pf::Collider& other) {
    // The tag and the body are those of the collider's own object: a piece's collider sits on
    // the object that carries its tag and body. Protected pieces carry another tag and pass.
    pf::Object& piece = other.object();
    if (piece.tag != "Checker_black" && piece.tag != "Checker_white") return;
    auto* body = piece.get<pf::RigidBody>();
    if (!body) return;
    body->setVelocity(glm::vec3(0.0f));
    glm::vec3 facing = object().transform().forward();
    if (glm::length(facing) > 0.0f) facing = glm::normalize(facing);
    body->addForce(facing * _power, pf::ForceMode::Force);
}
