// A scene object: name, tag, layer, own active flag, transform hierarchy and its components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Transform.h"

namespace pf {

class World;

namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kUI = 5;
}  // namespace layers

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::string tag;
    int layer = layers::kDefault;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    bool persistent() const;
    // Keeps the object (moved to the root if needed) across scene loads.
    void markPersistent();
    // Lets it go with the next scene load again.
    void releasePersistent() { persistent_ = false; }
    // Destruction was requested and takes effect at the end of the frame.
    bool destroying() const { return destroying_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Object* parent() const { return parent_; }
    Object& root();
    std::size_t childCount() const { return children_.size(); }
    Object* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<Object*>& children() const { return children_; }
    // "B/C" below this object.
    Object* findChild(std::string_view path) const;
    void setParent(Object* parent, bool keepWorld = true);
    // "A/B/C" from the root.
    std::string path() const;

    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first from this object, in child order; includes inactive objects when asked.
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = get<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    Component* getByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component of a registered or plain type; facilities join their systems at once.
    template <class T, class... A>
    T& add(A&&... args) {
        auto comp = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *comp;
        attach(std::move(comp));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> comp);

private:
    friend class World;
    Object(World& world, ObjectId id, std::string name);
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->collect<T>(out, includeInactive);
    }

    World& world_;
    ObjectId id_;
    std::string name_;
    bool active_ = true;
    bool persistent_ = false;
    bool destroying_ = false;
    Transform transform_{*this};
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T>::Ref(T* comp) : owner_(comp ? comp->object().id() : ObjectId{}), ptr_(comp) {}

}  // namespace pf
