// The desktop has no Java VM: every class is missing unless the stand-in table declares it, and
// using a missing class or object is logged so that a caller that skipped its check shows up.
#include <algorithm>
#include <map>
#include <set>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/DesktopVm.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace pf::bridge {
namespace {

struct StandInClass {
    std::uint64_t id = 0;
    std::map<std::string, JavaObject> objects;
    std::set<std::string> methods;
};

struct StandIn {
    std::map<std::string, StandInClass> classes;  // by dotted name
    std::vector<desktop::StaticCall> calls;
    std::uint64_t nextId = 1;
} S;

std::string dotted(std::string name) {
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

StandInClass* lookup(const JavaClass& cls) {
    if (!cls) return nullptr;
    auto it = S.classes.find(dotted(cls.name));
    return it != S.classes.end() && it->second.id == cls.id ? &it->second : nullptr;
}

class BridgeSystem : public System {
public:
    const char* name() const override { return "bridge"; }
    void reset() override { desktop::clear(); }
};
PF_SYSTEM(BridgeSystem, 95);

}  // namespace

JavaClass findClass(const std::string& name) {
    auto it = S.classes.find(dotted(name));
    return JavaClass{it == S.classes.end() ? 0 : it->second.id, name};
}

JavaObject getStaticObjectField(const JavaClass& cls, const std::string& field, const std::string& type) {
    if (!cls) {
        log::error("bridge: static field " + field + " (" + type + ") of a missing class" +
                   (cls.name.empty() ? std::string() : " " + cls.name));
        return {};
    }
    if (StandInClass* c = lookup(cls)) {
        // A field that is absent or null is an answer: the caller decides what it means.
        auto f = c->objects.find(field);
        return f == c->objects.end() ? JavaObject{} : f->second;
    }
    log::error("bridge: no Java VM to read " + cls.name + "." + field);
    return {};
}

void callStaticMethod(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) {
    if (!cls) {
        log::error("bridge: static method " + method + " of a missing class" +
                   (cls.name.empty() ? std::string() : " " + cls.name));
        return;
    }
    for (const auto& a : args) {
        if (!a) {
            log::error("bridge: " + cls.name + "." + method + " called with a missing object");
            return;
        }
    }
    if (StandInClass* c = lookup(cls)) {
        if (!c->methods.contains(method)) {
            log::error("bridge: " + cls.name + " has no static method " + method);
            return;
        }
        S.calls.push_back({dotted(cls.name), method, args});
        return;
    }
    log::error("bridge: no Java VM to call " + cls.name + "." + method);
}

namespace desktop {

void defineClass(const std::string& name) {
    auto& c = S.classes[dotted(name)];
    if (c.id == 0) c.id = S.nextId++;
}

JavaObject defineStaticObject(const std::string& cls, const std::string& field) {
    defineClass(cls);
    auto& c = S.classes[dotted(cls)];
    auto& obj = c.objects[field];
    if (!obj) obj = JavaObject{S.nextId++};
    return obj;
}

void defineStaticMethod(const std::string& cls, const std::string& method) {
    defineClass(cls);
    S.classes[dotted(cls)].methods.insert(method);
}

const std::vector<StaticCall>& calls() { return S.calls; }

void clear() { S = StandIn{}; }

}  // namespace desktop
}  // namespace pf::bridge
