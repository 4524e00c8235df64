/*
 * Describes the collider types to the registry, turns the scene key "collider" into a component
 * type with its fields, and forwards life-cycle calls to PhysicsSystem. The shape and Bullet state
 * sit in a slot of the physics system, so the queries here read that slot and fall back to the
 * object when there is none.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/physics/Convert.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

namespace pf {

// The casts are needed because &Collider::center is a pointer to a member of Collider, while the
// builder for T wants a member of T. Each reflect() calls this first, so the shared fields come
// before the shape's own.
template <class T>
void Collider::reflectBase(TypeBuilder<T>& t) {
    t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
    t.field("center", static_cast<glm::vec3 T::*>(&Collider::center));
    t.field("friction", static_cast<float T::*>(&Collider::friction));
    t.field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    reflectBase(t);
    t.field("size", &BoxCollider::size);
}
void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    reflectBase(t);
    t.field("radius", &SphereCollider::radius);
}
void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    reflectBase(t);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}
void CylinderCollider::reflect(TypeBuilder<CylinderCollider>& t) {
    reflectBase(t);
    t.field("radius", &CylinderCollider::radius);
    t.field("height", &CylinderCollider::height);
}
void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    reflectBase(t);
    t.field("primitive", &MeshCollider::primitive);
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
    t.field("convex", &MeshCollider::convex);
}

PF_REGISTER(BoxCollider);
PF_REGISTER(SphereCollider);
PF_REGISTER(CapsuleCollider);
PF_REGISTER(CylinderCollider);
PF_REGISTER(MeshCollider);

namespace {

const char* kShapeExpected = "expected \"shape\": \"box\", \"sphere\", \"capsule\", \"cylinder\" or \"mesh\"";

// "collider": {"shape": "box", ...}: the shape names the component type.
Result<std::pair<std::string, json>> pickCollider(const json& e) {
    if (!e.is_object()) return Error{"expected an object such as {\"shape\": \"box\", \"size\": [1, 1, 1]}"};
    auto it = e.find("shape");
    if (it == e.end() || !it->is_string()) return Error{kShapeExpected};
    // {"shape": "box", "size": [2, 1, 1]} comes out as "BoxCollider" with the fields {"size": [2,
    // 1, 1]}. An unknown shape name falls through to the error at the end.
    static const std::pair<const char*, const char*> kTypes[] = {{"box", "BoxCollider"},
                                                                 {"sphere", "SphereCollider"},
                                                                 {"capsule", "CapsuleCollider"},
                                                                 {"cylinder", "CylinderCollider"},
                                                                 {"mesh", "MeshCollider"}};
    for (auto& [shape, type] : kTypes) {
        if (*it != shape) continue;
        json fields = e;
        // "shape" has done its work by choosing the type and is not a field of any collider.
        fields.erase("shape");
        if (std::string(shape) == "mesh") {
            // Indices are checked here, where the file and place are known.
            const std::size_t n = fields.contains("vertices") && fields["vertices"].is_array() ? fields["vertices"].size() : 0;
            if (fields.contains("triangles") && fields["triangles"].is_array()) {
                // Indices are read in threes, so 7 of them would leave a triangle incomplete.
                if (fields["triangles"].size() % 3 != 0)
                    return Error{"\"triangles\": expected three vertex indices per triangle"};
                // With four vertices the indices 0 to 3 pass. Without a "vertices" array n is 0,
                // so a triangle list with any entry is refused.
                for (auto& i : fields["triangles"])
                    if (!i.is_number_integer() || i.get<long long>() < 0 || static_cast<std::size_t>(i.get<long long>()) >= n)
                        return Error{"\"triangles\": expected indices from 0 to " + std::to_string(n == 0 ? 0 : n - 1)};
            }
            if (fields.contains("primitive")) {
                const json& p = fields["primitive"];
                if (!p.is_string() || (p != "box" && p != "cylinder" && p != "sphere" && p != "quad"))
                    return Error{"\"primitive\": expected \"box\", \"cylinder\", \"sphere\" or \"quad\""};
            }
        }
        return std::pair<std::string, json>{type, fields};
    }
    return Error{kShapeExpected};
}

// The initialiser of this constant does the registering, during static initialisation; its value
// carries nothing.
const bool kColliderKey = [] {
    Registry::get().addObjectKey("collider", Registry::ObjectKeyResolver(pickCollider));
    return true;
}();

}  // namespace

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::onAttach() { PhysicsSystem::get().attach(*this); }
void Collider::onDetach() { PhysicsSystem::get().detach(*this); }
// The new state is not needed here, since changed() asks the collider itself whether it is active
// and enabled.
void Collider::onActivation(bool) { PhysicsSystem::get().changed(*this); }

// The body that the collider has really joined comes first. Triggers never join one, and a new
// collider has not been synced yet, so for these the climb through the parents finds the nearest
// enabled body.
RigidBody* Collider::attachedRigidbody() const {
    if (slot_ && slot_->body) return slot_->body->body;
    for (Object* o = &object(); o; o = o->parent())
        if (auto* b = o->get<RigidBody>(); b && b->enabled()) return b;
    return nullptr;
}

void Collider::refresh() {
    if (!slot_) return;
    // The next sync builds the shape anew (and the body's compound with it); pairs are kept,
    // so a refreshed collider still inside a trigger does not enter it again.
    PhysicsSystem::get().changed(*this);
}

// A collider without a slot, before attach or after detach, counts as out of the world.
bool Collider::inWorld() const { return slot_ && slot_->inWorld; }

glm::vec3 Collider::closestPoint(const glm::vec3& p) const {
    // Pending changes go in first, so the answer fits the current shape and owner. The checks
    // below come after this call because sync() can add or remove the collider.
    if (slot_ && slot_->dirty) PhysicsSystem::get().sync();
    // Without a shape in the world there is no surface to measure, so the object's position is the
    // answer.
    if (!inWorld() || !slot_->shape) return object().transform().position();
    float d = 0.0f;
    return physics::detail::toGlm(
        physics::detail::nearestPoint(*slot_->shape, slot_->worldTransform(), physics::detail::toBt(p), &d));
}

}  // namespace pf
