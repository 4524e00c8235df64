// Checked weak references. An ObjectId carries a generation: once its object is destroyed the
// slot's generation moves on and every old id reads as dead.
#pragma once
#include <cstdint>
#include <functional>

namespace pf {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t gen = 0;  // 0 = never refers to anything
    bool valid() const { return gen != 0; }
    friend bool operator==(ObjectId a, ObjectId b) { return a.index == b.index && a.gen == b.gen; }
};

class Object;
Object* resolve(ObjectId id);  // defined by the world: nullptr once destroyed

// Weak handle to an object.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(Object* obj);
    explicit ObjRef(ObjectId id) : id_(id) {}
    Object* get() const { return id_.valid() ? resolve(id_) : nullptr; }
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    friend bool operator==(const ObjRef& a, const ObjRef& b) { return a.id_ == b.id_; }

private:
    ObjectId id_{};
};

// Weak handle to a component. Components live and die with their object, so the object's id
// guards the pointer.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* comp);
    T* get() const { return (ptr_ && resolve(owner_)) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId ownerId() const { return owner_; }
    void reset() { *this = Ref(); }

private:
    ObjectId owner_{};
    T* ptr_ = nullptr;
};

}  // namespace pf
