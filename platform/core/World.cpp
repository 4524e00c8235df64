/*
 * Keeps objects in numbered slots, with a generation per slot so that an id held after its object
 * died finds nothing. The root and child lists give the scene order that lookups follow.
 * Awakening, activation changes and broadcasts collect ids first and look each one up again,
 * because a handler may destroy objects. destroy() only queues; processDestructions() empties the
 * queues through destroyNow(), which unlinks the object and frees its slot. Changes of structure
 * or activation also raise the counter that dates the live() lists.
 */
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/Registry.h"
#include "platform/log/Log.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace pf {

World::World() = default;

// One counter for the whole process: a type keeps the same number in every World, and liveSlot()
// grows that world's table to fit.
std::size_t World::nextLiveSlot() {
    static std::size_t next = 0;
    return next++;
}
// Clears in the destructor body, while slots, lists and hooks still exist for handlers to use.
World::~World() { clear(); }

Object& World::create(std::string name, Object* parent) {
    std::uint32_t index;
    // The slot freed last is reused first. Its generation went up when the old object died, so the
    // new id differs although the index is the same.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.obj.reset(new Object(*this, ObjectId{index, slot.gen}, std::move(name)));
    Object& obj = *slot.obj;
    ++live_;
    structureChanged();
    if (parent) {
        obj.parent_ = parent;
        parent->children_.push_back(&obj);
    } else {
        roots_.push_back(&obj);
    }
    return obj;
}

// An id {3, 1} stops resolving once slot 3 is freed, since the slot then stands at generation 2.
Object* World::get(ObjectId id) const {
    if (!id.valid() || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return (s.gen == id.gen && s.obj) ? s.obj.get() : nullptr;
}

void World::forEach(Object& obj, const std::function<void(Object&)>& fn) const {
    fn(obj);
    // Children may be added while iterating (templates copied in onCreate): index loop.
    for (std::size_t i = 0; i < obj.children_.size(); ++i) forEach(*obj.children_[i], fn);
}

void World::awaken(Object& root) { awaken(std::vector<Object*>{&root}); }

void World::awaken(const std::vector<Object*>& roots) {
    // The ids are fixed before any handler runs, so objects created by an onCreate are not visited
    // here and need their own awaken().
    std::vector<ObjectId> ids;
    for (Object* r : roots)
        if (r) forEach(*r, [&](Object& o) { ids.push_back(o.id()); });
    // Facilities first, so behaviours find bodies, renderers and sources ready in onCreate.
    for (auto id : ids) {
        Object* o = get(id);
        if (!o || !o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!dynamic_cast<Behaviour*>(c) && c->isActiveAndEnabled()) c->onActivation(true);
        }
    }
    for (auto id : ids) {
        Object* o = get(id);
        if (!o || !o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            if (b && !b->created_ && b->isActiveAndEnabled()) {
                try {
                    b->onActivation(true);
                } catch (const std::exception& ex) {
                    log::error(o->path() + " / " + b->typeName() + ": onCreate failed: " + ex.what());
                }
            }
        }
    }
}

// wasActive is the hierarchy state from before the change. Switching an object's own flag under an
// inactive parent alters nothing, so no handler runs.
void World::activationChanged(Object& obj, bool wasActive) {
    const bool now = obj.activeInHierarchy();
    if (now == wasActive) return;
    activateSubtree(obj, now);
}

void World::activateSubtree(Object& obj, bool active) {
    structureChanged();
    // obj itself changed (its own flag may be the one just switched off); below it, objects whose
    // own flag is off did not change and neither did anything under them.
    std::vector<Object*> order;
    std::function<void(Object&)> gather = [&](Object& o) {
        order.push_back(&o);
        for (auto* ch : o.children_)
            if (ch->active_) gather(*ch);
    };
    gather(obj);
    std::vector<ObjectId> ids;
    for (auto* o : order) ids.push_back(o->id());
    // Pass 0 serves the facilities and pass 1 the behaviours, when switching off as well as on.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto id : ids) {
            Object* o = get(id);
            if (!o) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                const bool isBehaviour = dynamic_cast<Behaviour*>(c) != nullptr;
                if (isBehaviour != (pass == 1) || !c->enabled_) continue;
                // An earlier handler may have switched the object back; it then gets no call that
                // contradicts its present state.
                if (o->activeInHierarchy() != active) continue;
                try {
                    c->onActivation(active);
                } catch (const std::exception& ex) {
                    log::error(o->path() + " / " + c->typeName() + ": activation failed: " + ex.what());
                }
            }
        }
    }
}

// Maintains only the root list. A move between two parents still marks the live() lists out of
// date, because scene order changed. An object that loses its parent becomes the last root.
void World::moveInRoots(Object& obj, Object* oldParent, Object* newParent) {
    structureChanged();
    if (!oldParent && newParent) std::erase(roots_, &obj);
    if (oldParent && !newParent) roots_.push_back(&obj);
}

void World::destroy(Object& obj, float seconds) {
    if (seconds <= 0.0f) {
        // The flag prevents a second entry in this queue. Delayed requests do not set it, so an
        // object may wait in both; the later request finds its id dead.
        if (!obj.destroying_) {
            obj.destroying_ = true;
            endOfFrame_.push_back(obj.id());
        }
        return;
    }
    delayed_.push_back({obj.id(), time().time + seconds});
}

void World::processDestructions(double gameTime) {
    for (std::size_t i = 0; i < delayed_.size();) {
        if (delayed_[i].at <= gameTime) {
            // A due request joins endOfFrame_ and is carried out in this same call. i stays put
            // after the erase, as the next entry has moved into its place.
            if (Object* o = get(delayed_[i].id)) destroy(*o);
            delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Handlers run during destruction may ask for more: loop until none is left.
    while (!endOfFrame_.empty()) {
        // Empties the queue before looping, because handlers may push to endOfFrame_ while the
        // batch is walked.
        auto batch = std::move(endOfFrame_);
        endOfFrame_.clear();
        for (auto id : batch)
            if (Object* o = get(id)) destroyNow(*o);
    }
    Scheduler::get().stopOwnedByDead();
}

// Each call takes obj out of its parent's children, which is what ends the loop over them.
void World::destroyNow(Object& obj) {
    // Children first, last child first, so parents outlive what hangs below them.
    while (!obj.children_.empty()) destroyNow(*obj.children_.back());
    const bool active = obj.activeInHierarchy();
    for (auto it = obj.components_.rbegin(); it != obj.components_.rend(); ++it) {
        Component* c = it->get();
        try {
            if (active && c->enabled_) {
                if (auto* b = dynamic_cast<Behaviour*>(c)) {
                    if (b->created_) b->onDisable();
                } else {
                    c->onActivation(false);
                }
            }
            c->onDetach();
        } catch (const std::exception& ex) {
            log::error(obj.path() + " / " + c->typeName() + ": destruction failed: " + ex.what());
        }
        if (auto* b = dynamic_cast<Behaviour*>(c)) Scheduler::get().stopOwnedBy(b);
    }
    // Hooks run while obj still has its parent, its components and an id that resolves.
    for (auto& hook : destroyedHooks_) hook(obj);
    if (obj.parent_) {
        std::erase(obj.parent_->children_, &obj);
    } else {
        std::erase(roots_, &obj);
    }
    // Copied, because obj is gone after the reset while its index must still be freed. The
    // generation rises before the reset, so the id is already dead when the destructor runs. On
    // overflow 0 is skipped.
    const ObjectId id = obj.id_;
    Slot& slot = slots_[id.index];
    ++slot.gen;
    if (slot.gen == 0) slot.gen = 1;
    slot.obj.reset();
    freeSlots_.push_back(id.index);
    --live_;
    structureChanged();
}

void World::destroyNonPersistent() {
    // Collected first, since destroyNow() edits roots_. Only a root's flag counts: a persistent
    // child goes with its root.
    std::vector<Object*> doomed;
    for (Object* r : roots_)
        if (!r->persistent_) doomed.push_back(r);
    for (Object* r : doomed) destroyNow(*r);
    endOfFrame_.clear();
    std::erase_if(delayed_, [&](const Pending& p) { return get(p.id) == nullptr; });
    Scheduler::get().stopOwnedByDead();
}

void World::clear() {
    while (!roots_.empty()) destroyNow(*roots_.back());
    endOfFrame_.clear();
    delayed_.clear();
    pendingStarts_.clear();
    Scheduler::get().clear();
}

std::vector<Object*> World::allObjects() const {
    std::vector<Object*> out;
    out.reserve(live_);
    walk([&](Object& o) {
        out.push_back(&o);
        return false;
    });
    return out;
}

Object* World::find(std::string_view name, bool includeInactive) const {
    return walk([&](Object& o) { return o.name_ == name && (includeInactive || o.activeInHierarchy()); });
}

// "/Level/Door/Knob" splits into the root name "Level" and "Door/Knob" for findChild(). When roots
// share a name, one without a matching child passes the search on to the next.
Object* World::findPath(std::string_view path, bool includeInactive) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (Object* r : roots_) {
        if (r->name_ != head) continue;
        Object* o = rest.empty() ? r : r->findChild(rest);
        if (o && (includeInactive || o->activeInHierarchy())) return o;
    }
    return nullptr;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag, bool includeInactive) const {
    std::vector<Object*> out;
    walk([&](Object& o) {
        if (o.tag == tag && (includeInactive || o.activeInHierarchy())) out.push_back(&o);
        return false;
    });
    return out;
}

Object* World::findWithTag(std::string_view tag, bool includeInactive) const {
    return walk([&](Object& o) { return o.tag == tag && (includeInactive || o.activeInHierarchy()); });
}

// Targets are listed before the first call, inactive objects included. One whose object died
// meanwhile is skipped and not counted; one that throws is logged and counted.
int World::broadcast(Object& obj, std::string_view message) {
    std::vector<std::pair<ObjectId, Component*>> targets;
    forEach(obj, [&](Object& o) {
        for (auto& c : o.components_) {
            const TypeInfo* t = c->type();
            if (t && t->messages.count(message)) targets.push_back({o.id(), c.get()});
        }
    });
    int called = 0;
    for (auto& [id, c] : targets) {
        if (!get(id)) continue;
        try {
            c->type()->messages.find(message)->second(*c);
        } catch (const std::exception& ex) {
            log::error(c->object().path() + " / " + c->typeName() + "." + std::string(message) + " failed: " + ex.what());
        }
        ++called;
    }
    return called;
}

// Only the first component with exactly this type name is tried: if it lacks the message the
// result is false. Exceptions reach the caller, unlike in broadcast().
bool World::send(Object& obj, std::string_view type, std::string_view message) {
    for (auto& c : obj.components_) {
        const TypeInfo* t = c->type();
        if (!t || t->name != type) continue;
        auto it = t->messages.find(message);
        if (it == t->messages.end()) return false;
        it->second(*c);
        return true;
    }
    return false;
}

}  // namespace pf
