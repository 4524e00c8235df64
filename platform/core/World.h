// The object store of the running scene: creation, lookups in scene order, activation,
// destruction at the end of the frame, persistent objects and broadcasts.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace pf {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // A new active object at the end of the root list (or of parent's children). It has no
    // components; call awaken() once they are attached and set up.
    Object& create(std::string name, Object* parent = nullptr);
    Object* get(ObjectId id) const;

    // Runs the activation of every component below root that is active and enabled:
    // facilities first, then each behaviour's onCreate and onEnable, depth-first.
    // Behaviours of inactive objects are created on their first activation.
    void awaken(Object& root);
    void awaken(const std::vector<Object*>& roots);

    // Destroyed at the end of this frame (seconds = 0) or once that much game time has passed.
    void destroy(Object& obj, float seconds = 0.0f);
    // Carries out due destructions: called by the frame loop, and by scene loads.
    void processDestructions(double gameTime);
    // Destroys one object and everything below it now (a load that failed halfway).
    void destroyImmediately(Object& obj) { destroyNow(obj); }
    // Destroys every non-persistent object now (scene change).
    void destroyNonPersistent();
    // Destroys every object now (engine reset).
    void clear();

    // Lookups in scene order (roots in creation order, depth-first). Inactive objects are only
    // seen when includeInactive is set.
    Object* find(std::string_view name, bool includeInactive = false) const;
    // "A/B/C": A is a root's name. A leading "/" is allowed.
    Object* findPath(std::string_view path, bool includeInactive = false) const;
    std::vector<Object*> findAllWithTag(std::string_view tag, bool includeInactive = false) const;
    Object* findWithTag(std::string_view tag, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> findAll(bool includeInactive = false) const {
        std::vector<T*> out;
        walk([&](Object& o) {
            if (includeInactive || o.activeInHierarchy())
                for (auto* c : o.getAll<T>()) out.push_back(c);
            return false;
        });
        return out;
    }
    template <class T>
    T* findFirst(bool includeInactive = false) const {
        T* found = nullptr;
        walk([&](Object& o) {
            if (includeInactive || o.activeInHierarchy()) found = o.get<T>();
            return found != nullptr;
        });
        return found;
    }
    // The components of type T (or derived from it) on objects active in the hierarchy, or on
    // every object when includeInactive is set, in scene order: what findAll returns, kept between
    // frames and built again only after objects or components were created, destroyed, attached,
    // reparented, activated or deactivated. Components switched off one by one stay listed, as in
    // findAll. The list must not be asked for again while iterating it after such a change.
    template <class T>
    const std::vector<T*>& live(bool includeInactive = false) {
        auto& slot = typeLists_[includeInactive ? liveSlot<T, true>() : liveSlot<T, false>()];
        if (!slot) slot = std::make_unique<TypeList<T>>(includeInactive);
        auto& list = static_cast<TypeList<T>&>(*slot);
        if (list.builtAt != structure_) {
            list.items.clear();
            walk([&](Object& o) {
                if (list.includeInactive || o.activeInHierarchy())
                    for (auto& c : o.components_)
                        if (auto* t = dynamic_cast<T*>(c.get())) list.items.push_back(t);
                return false;
            });
            list.builtAt = structure_;
        }
        return list.items;
    }
    // Visits every living object in scene order without copying the list; stops at, and
    // returns, the first object for which fn returns true. fn must not add or remove objects.
    template <class F>
    Object* walk(F&& fn) const {
        for (Object* r : roots_)
            if (Object* hit = walkFrom(*r, fn)) return hit;
        return nullptr;
    }

    const std::vector<Object*>& roots() const { return roots_; }
    // Every living object in scene order.
    std::vector<Object*> allObjects() const;
    std::size_t objectCount() const { return live_; }

    // Calls the named message on every component of obj and of all objects below it that
    // registered a message of that name. Returns how many were called.
    int broadcast(Object& obj, std::string_view message);
    // Calls a message on the first component of the given type on obj. False when missing.
    bool send(Object& obj, std::string_view type, std::string_view message);

    // Behaviours that still need onStart, in creation order.
    std::vector<Ref<Behaviour>>& pendingStarts() { return pendingStarts_; }

    // Observers of object lifetime, for facilities that keep per-object data.
    using ObjectHook = std::function<void(Object&)>;
    void onDestroyed(ObjectHook hook) { destroyedHooks_.push_back(std::move(hook)); }

    // Marks every live() list out of date: something changed which objects or components exist,
    // their scene order or their activation.
    void structureChanged() { ++structure_; }

private:
    template <class F>
    static Object* walkFrom(Object& o, F& fn) {
        if (fn(o)) return &o;
        for (Object* ch : o.children_)
            if (Object* hit = walkFrom(*ch, fn)) return hit;
        return nullptr;
    }
    friend class Object;
    void moveInRoots(Object& obj, Object* oldParent, Object* newParent);
    void activationChanged(Object& obj, bool wasActive);
    void activateSubtree(Object& obj, bool active);
    void destroyNow(Object& obj);
    void forEach(Object& obj, const std::function<void(Object&)>& fn) const;

    struct Slot {
        std::unique_ptr<Object> obj;
        std::uint32_t gen = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Object*> roots_;
    std::size_t live_ = 0;
    struct Pending {
        ObjectId id;
        double at;
    };
    std::vector<Pending> delayed_;
    std::vector<ObjectId> endOfFrame_;
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<ObjectHook> destroyedHooks_;

    struct TypeListBase {
        virtual ~TypeListBase() = default;
        std::uint64_t builtAt = 0;
    };
    template <class T>
    struct TypeList : TypeListBase {
        explicit TypeList(bool inactive) : includeInactive(inactive) {}
        bool includeInactive;
        std::vector<T*> items;
    };
    // One slot per listed type and activity filter, numbered on first use.
    static std::size_t nextLiveSlot();
    template <class T, bool Inactive>
    std::size_t liveSlot() {
        static const std::size_t id = nextLiveSlot();
        if (typeLists_.size() <= id) typeLists_.resize(id + 1);
        return id;
    }
    std::vector<std::unique_ptr<TypeListBase>> typeLists_;
    std::uint64_t structure_ = 1;
};

// The running world; the engine owns it.
World& world();

}  // namespace pf
