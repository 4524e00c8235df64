// JSON conversion of component fields. Each field type has a Codec<T> with read (content to
// value, with a message saying what was expected) and write (value to dump). References to
// objects and components are paths resolved after the whole scene or template exists.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Result.h"

namespace pf {

using nlohmann::json;
using Color = glm::vec4;

class Object;
class Component;

// What a loader knows while reading one instantiation (a scene file or a template copy).
struct LoadContext {
    std::string file;                       // for error lines
    std::vector<Object*> roots;             // objects of this instantiation; paths try these first
    std::vector<std::function<Status()>> fixups;  // reference resolution, run after creation
    std::string where;                      // "objects[3] \"blast\" / js_Click: field \"radius\""
    // Object templates copied under another name: the template's root name stands for the copy,
    // innermost copy last. Paths inside a copy find their own copy first.
    std::vector<std::pair<std::string, Object*>> scope;
    Object* resolvePath(const std::string& path) const;
    Object* resolvePath(const std::string& path, const std::vector<std::pair<std::string, Object*>>& within) const;
};

inline Error expected(const std::string& what) { return Error{"expected " + what}; }

// A number for an error line, in its short form (1e+39, not 39 digits).
inline std::string shortNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A JSON integer within [lo, hi]. Integers are never narrowed: 4294967298 is not 2.
inline bool integerIn(const json& j, long long lo, long long hi) {
    if (!j.is_number_integer()) return false;
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        return hi >= 0 && u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
    }
    const auto v = j.get<long long>();
    return v >= lo && v <= hi;
}

// A JSON number that is finite as a float (1e39 would become infinity).
inline bool finiteFloat(const json& j) { return j.is_number() && std::fabs(j.get<double>()) <= FLT_MAX; }
inline constexpr const char* kFiniteNumber = "a finite number (at most 3.4e+38 either way)";

template <class T>
struct Codec;

template <>
struct Codec<bool> {
    static constexpr bool isValue = true;
    static Status read(const json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) return expected("true or false");
        v = j.get<bool>();
        return {};
    }
    static json write(bool v) { return v; }
};

template <>
struct Codec<int> {
    static constexpr bool isValue = true;
    static Status read(const json& j, int& v, LoadContext&) {
        if (!j.is_number_integer()) return expected("an integer");
        if (!integerIn(j, INT32_MIN, INT32_MAX)) return expected("an integer from -2147483648 to 2147483647");
        v = j.get<int>();
        return {};
    }
    static json write(int v) { return v; }
};

template <>
struct Codec<float> {
    static constexpr bool isValue = true;
    static Status read(const json& j, float& v, LoadContext&) {
        if (!j.is_number()) return expected("a number");
        if (!finiteFloat(j)) return expected(kFiniteNumber);
        v = j.get<float>();
        return {};
    }
    static json write(float v) { return v; }
};

template <>
struct Codec<std::string> {
    static constexpr bool isValue = true;
    static Status read(const json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) return expected("a string");
        v = j.get<std::string>();
        return {};
    }
    static json write(const std::string& v) { return v; }
};

template <int N>
struct VecCodec {
    template <class V>
    static Status read(const json& j, V& v, LoadContext&) {
        if (!j.is_array() || j.size() != N) return expected("an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return expected("an array of " + std::to_string(N) + " numbers");
            if (!finiteFloat(j[i])) return Error{"[" + std::to_string(i) + "]: expected " + kFiniteNumber};
            v[i] = j[i].get<float>();
        }
        return {};
    }
    template <class V>
    static json write(const V& v) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};
template <>
struct Codec<glm::vec2> : VecCodec<2> {
    static constexpr bool isValue = true;
};
template <>
struct Codec<glm::vec3> : VecCodec<3> {
    static constexpr bool isValue = true;
};
// Colours: [r, g, b, a] from 0 to 1; [r, g, b] means opaque.
template <>
struct Codec<glm::vec4> {
    static constexpr bool isValue = true;
    static Status read(const json& j, glm::vec4& v, LoadContext&) {
        if (!j.is_array() || (j.size() != 4 && j.size() != 3)) return expected("a colour [r, g, b, a]");
        v.a = 1.0f;
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return expected("a colour [r, g, b, a]");
            if (!finiteFloat(j[i])) return Error{"[" + std::to_string(i) + "]: expected " + kFiniteNumber};
            v[static_cast<int>(i)] = j[i].get<float>();
        }
        return {};
    }
    static json write(const glm::vec4& v) { return VecCodec<4>::write(v); }
};
// 4 × 4 matrices: 16 numbers, column by column (the OpenGL and GLM memory order).
template <>
struct Codec<glm::mat4> {
    static constexpr bool isValue = true;
    static Status read(const json& j, glm::mat4& m, LoadContext&) {
        if (!j.is_array() || j.size() != 16) return expected("an array of 16 numbers (a 4 x 4 matrix, column by column)");
        for (int i = 0; i < 16; ++i) {
            if (!j[i].is_number()) return expected("an array of 16 numbers (a 4 x 4 matrix, column by column)");
            if (!finiteFloat(j[i])) return Error{"[" + std::to_string(i) + "]: expected " + kFiniteNumber};
            m[i / 4][i % 4] = j[i].get<float>();
        }
        return {};
    }
    static json write(const glm::mat4& m) {
        json a = json::array();
        for (int i = 0; i < 16; ++i) a.push_back(m[i / 4][i % 4]);
        return a;
    }
};

std::string objectPathOf(ObjectId id);  // "" when dead

template <>
struct Codec<ObjRef> {
    static constexpr bool isValue = false;
    static Status read(const json& j, ObjRef& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = ObjRef();
            return {};
        }
        if (!j.is_string()) return expected("an object path");
        std::string path = j.get<std::string>();
        ObjRef* target = &v;
        std::string where = ctx.where;
        LoadContext* c = &ctx;
        ctx.fixups.push_back([target, path, where, c, within = ctx.scope]() -> Status {
            Object* o = c->resolvePath(path, within);
            if (!o) return Error{where + ": no object " + quote(path)};
            *target = ObjRef(o);
            return {};
        });
        return {};
    }
    static json write(const ObjRef& v) {
        if (!v) return nullptr;
        return objectPathOf(v.id());
    }
};

// A reference to a component: the path of its object; the first component of type T there.
Component* findComponentOf(Object& obj, const std::function<bool(Component*)>& match);
template <class T>
struct Codec<Ref<T>> {
    static constexpr bool isValue = false;
    static Status read(const json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = Ref<T>();
            return {};
        }
        if (!j.is_string()) return expected("an object path");
        std::string path = j.get<std::string>();
        Ref<T>* target = &v;
        std::string where = ctx.where;
        LoadContext* c = &ctx;
        ctx.fixups.push_back([target, path, where, c, within = ctx.scope]() -> Status {
            Object* o = c->resolvePath(path, within);
            if (!o) return Error{where + ": no object " + quote(path)};
            auto* comp = findComponentOf(*o, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
            if (!comp) return Error{where + ": object " + quote(path) + " has no component of the expected kind"};
            *target = Ref<T>(dynamic_cast<T*>(comp));
            return {};
        });
        return {};
    }
    static json write(const Ref<T>& v) {
        if (!v) return nullptr;
        return objectPathOf(v.ownerId());
    }
};

template <class E>
struct Codec<std::vector<E>> {
    static constexpr bool isValue = Codec<E>::isValue;
    static Status read(const json& j, std::vector<E>& v, LoadContext& ctx) {
        if (!j.is_array()) return expected("an array");
        v.clear();
        v.resize(j.size());  // sized first: fixups keep pointers to the elements
        for (std::size_t i = 0; i < j.size(); ++i) {
            Status s = Codec<E>::read(j[i], v[i], ctx);
            if (!s) return Error{"[" + std::to_string(i) + "]: " + s.error()};
        }
        return {};
    }
    static json write(const std::vector<E>& v) {
        json a = json::array();
        for (auto& e : v) a.push_back(Codec<E>::write(e));
        return a;
    }
};

// Shared content loaded by name (templates, clips, fonts, materials, skins, textures). Each
// facility installs the loader for its asset kind; loads are cached by name.
template <class T>
struct AssetLoader {
    static inline std::function<Result<std::shared_ptr<T>>(const std::string&)> load;
    static inline std::string kind = "asset";
};

template <class T>
struct Asset {
    std::string name;
    std::shared_ptr<T> ptr;
    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
    static Result<Asset> byName(const std::string& name) {
        if (!AssetLoader<T>::load) return Error{"no loader for " + AssetLoader<T>::kind + " " + quote(name)};
        auto r = AssetLoader<T>::load(name);
        if (!r) return Error{r.error()};
        return Asset{name, r.value()};
    }
};

template <class T>
struct Codec<Asset<T>> {
    static constexpr bool isValue = false;
    static Status read(const json& j, Asset<T>& v, LoadContext&) {
        if (j.is_null()) {
            v = Asset<T>();
            return {};
        }
        if (!j.is_string()) return expected("the name of a " + AssetLoader<T>::kind);
        auto r = Asset<T>::byName(j.get<std::string>());
        if (!r) return Error{r.error()};
        v = r.value();
        return {};
    }
    static json write(const Asset<T>& v) {
        if (!v.ptr) return nullptr;
        return v.name;
    }
};

}  // namespace pf
