// The table of component classes: type name, factory, fields (JSON in and out) and messages.
// Each class registers once with PF_REGISTER in its .cpp; the one table drives scene loading,
// validation, dumps, broadcasts and content bindings. Class statics that live for the run
// register here too, so that every new run (and every test) starts from their initial values.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Result.h"

namespace pf {

using nlohmann::json;

struct FieldInfo {
    std::string name;
    // Reads a JSON value into the field; the message says what was expected.
    std::function<Status(Component&, const json&, LoadContext&)> read;
    std::function<json(const Component&)> write;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> messages;
    std::type_index cppType = typeid(void);
    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

struct StaticInfo {
    std::string name;  // "Class.member"
    std::function<void()> reset;
    std::function<json()> write;  // empty for statics that are not values (references)
};

class Registry {
public:
    static Registry& get();

    TypeInfo& addType(std::string name);
    const TypeInfo* find(std::string_view name) const;
    const std::map<std::string, TypeInfo, std::less<>>& types() const { return types_; }
    std::unique_ptr<Component> make(std::string_view name) const;
    const TypeInfo* findByType(std::type_index type) const;

    // An object key in scene files that adds a component: "body": {...} adds a RigidBody with
    // those fields; an array value adds one component per element.
    void addObjectKey(std::string key, std::string typeName);
    const std::string* objectKeyType(std::string_view key) const;
    // An object key whose value picks the component type ("collider": {"shape": "box", ...}):
    // the resolver returns the type name and the fields left to read, or what was expected.
    using ObjectKeyResolver = std::function<Result<std::pair<std::string, json>>(const json& element)>;
    void addObjectKey(std::string key, ObjectKeyResolver resolver);
    const ObjectKeyResolver* objectKeyResolver(std::string_view key) const;

    void addStatic(StaticInfo info);
    const std::vector<StaticInfo>& statics() const { return statics_; }
    void resetStatics();

private:
    std::map<std::string, TypeInfo, std::less<>> types_;
    std::map<std::type_index, const TypeInfo*> byType_;
    std::map<std::string, std::string, std::less<>> objectKeys_;
    std::map<std::string, ObjectKeyResolver, std::less<>> objectKeyResolvers_;
    std::vector<StaticInfo> statics_;
};

// Builder used inside a class's static reflect(TypeBuilder<T>&).
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& field(std::string name, M T::*member) {
        info_.fields.push_back(FieldInfo{
            name,
            [member, name](Component& c, const json& j, LoadContext& ctx) -> Status {
                return Codec<M>::read(j, static_cast<T&>(c).*member, ctx);
            },
            [member](const Component& c) -> json { return Codec<M>::write(static_cast<const T&>(c).*member); },
        });
        return *this;
    }
    // Bounds the number field added last, for values that would break the game, not only the type.
    TypeBuilder& range(double lo, double hi) {
        auto& read = info_.fields.back().read;
        read = [inner = std::move(read), lo, hi](Component& c, const json& j, LoadContext& ctx) -> Status {
            if (j.is_number() && !(j.get<double>() >= lo && j.get<double>() <= hi))
                return expected("a number from " + shortNumber(lo) + " to " + shortNumber(hi));
            return inner(c, j, ctx);
        };
        return *this;
    }
    TypeBuilder& message(std::string name, void (T::*fn)()) {
        info_.messages[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    // A message with a custom body (for operations that take arguments with defaults).
    TypeBuilder& message(std::string name, std::function<void(T&)> fn) {
        info_.messages[std::move(name)] = [fn](Component& c) { fn(static_cast<T&>(c)); };
        return *this;
    }
    // A class static that lives for the run: reset to its value at registration time.
    template <class V>
    TypeBuilder& staticField(std::string name, V* var) {
        auto initial = std::make_shared<V>(*var);
        StaticInfo s{info_.name + "." + name, [var, initial] { *var = *initial; }, {}};
        if constexpr (Codec<V>::isValue) s.write = [var] { return Codec<V>::write(*var); };
        Registry::get().addStatic(std::move(s));
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
template <class T>
struct Registrar {
    explicit Registrar(const char* name) {
        TypeInfo& info = Registry::get().addType(name);
        info.make = [] { return std::make_unique<T>(); };
        info.cppType = typeid(T);
        TypeBuilder<T> b(info);
        T::reflect(b);
    }
};
}  // namespace detail

}  // namespace pf

// In the component's .cpp: PF_REGISTER(js_Click); the class declares
// static void reflect(pf::TypeBuilder<js_Click>&).
#define PF_REGISTER(T) static const ::pf::detail::Registrar<T> pf_registrar_##T{#T}
