/*
 * Maintains the object tree and turns changes of effective activity into component callbacks. An
 * object counts as active only if it and all its ancestors are, so setActive and setParent note
 * the state beforehand and pass it to the world when a change may matter. Component::setEnabled
 * calls onActivation directly. Behaviour::onActivation then runs onCreate, onEnable or onDisable,
 * and queues onStart for the engine's next start step.
 */
#include "platform/core/Object.h"

#include <typeinfo>

#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/time/Routine.h"

namespace pf {

ObjRef::ObjRef(Object* obj) : id_(obj ? obj->id() : ObjectId{}) {}

const std::string& Component::typeName() const {
    static const std::string unnamed = "Component";
    return type_ ? type_->name : unnamed;
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

// Callbacks run only if the effective state flips. Under an inactive object, or before attach sets
// the owner, just the flag changes.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    const bool was = isActiveAndEnabled();
    enabled_ = on;
    const bool now = isActiveAndEnabled();
    if (was != now) onActivation(now);
}

void Behaviour::onActivation(bool active) {
    if (active) {
        if (!created_) {
            // Set before the call, so an activation triggered from inside onCreate cannot run it a
            // second time.
            created_ = true;
            onCreate();
            // onCreate may have switched this component or its object off.
            if (!isActiveAndEnabled()) return;
        }
        onEnable();
        if (!started_) world().pendingStarts().push_back(Ref<Behaviour>(this));
    } else if (created_) {
        onDisable();
    }
}

Object::Object(World& world, ObjectId id, std::string name) : world_(world), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::setActive(bool on) {
    if (active_ == on) return;
    const bool was = activeInHierarchy();
    active_ = on;
    world_.activationChanged(*this, was);
}

bool Object::persistent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (o->persistent_) return true;
    return false;
}

void Object::markPersistent() {
    // A child would be destroyed along with a non-persistent parent, so it moves to the root,
    // keeping its world pose.
    if (parent_) setParent(nullptr, true);
    persistent_ = true;
}

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// Takes the first child matching each part, inactive ones included. Empty parts are skipped, so
// "B//C" equals "B/C", and an empty path returns this object.
Object* Object::findChild(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        const Object* next = nullptr;
        for (auto* ch : cur->children_)
            if (ch->name_ == part) {
                next = ch;
                break;
            }
        cur = next;
    }
    return const_cast<Object*>(cur);
}

void Object::setParent(Object* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // World values must be read before relinking, because afterwards they would be computed
    // through the new parent.
    const glm::vec3 pos = transform_.position();
    const glm::quat rot = transform_.rotation();
    const glm::vec3 scale = transform_.lossyScale();
    const bool was = activeInHierarchy();
    Object* old = parent_;
    if (old) std::erase(old->children_, this);
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    world_.moveInRoots(*this, old, parent);
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        // World scale 2 under a parent of scale 4 gives local scale 0.5. The 1e-6 floor avoids
        // dividing by a zero parent scale.
        const glm::vec3 ps = parent ? parent->transform().lossyScale() : glm::vec3(1.0f);
        transform_.localScale = scale / glm::max(ps, glm::vec3(1e-6f));
    }
    // Comes last, so callbacks see the final parent and pose.
    if (was != activeInHierarchy()) world_.activationChanged(*this, was);
}

std::string Object::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Component* Object::getByTypeName(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

Component& Object::attach(std::unique_ptr<Component> comp) {
    comp->owner_ = this;
    const Component& self = *comp;
    // Finds the type by the component's dynamic class unless Registry::make has set it; it stays
    // null for an unregistered class. Owner and type must be in place before onAttach.
    if (!comp->type_) comp->type_ = Registry::get().findByType(typeid(self));
    Component& ref = *comp;
    components_.push_back(std::move(comp));
    world_.structureChanged();
    ref.onAttach();
    return ref;
}

}  // namespace pf
