// The desktop has no Java VM: every class is missing unless the stand-in table declares it.
#include <map>
#include <set>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/DesktopVm.h"

namespace pf::bridge::desktop {
namespace {

struct StandInClass {
    std::uint64_t id = 0;
    std::map<std::string, JavaObject> objects;
    std::set<std::string> methods;
};

class StandIn : public Backend {
public:
    std::map<std::string, StandInClass> classes;  // by dotted name
    std::vector<StaticCall> calls;
    // Classes and objects draw from this one counter, which starts at 1 because id 0 means no
    // handle. On an empty table, defineStaticObject("a/B", "f") gives the class id 1 and the
    // object id 2.
    std::uint64_t nextId = 1;

    StandInClass* lookup(const JavaClass& cls) {
        auto it = classes.find(dotted(cls.name));
        // The id must match as well as the name, so an empty handle finds nothing even when its
        // class is declared. The name goes through dotted() because the bridge puts the caller's
        // spelling back into the handle.
        return it != classes.end() && it->second.id == cls.id ? &it->second : nullptr;
    }

    JavaClass findClass(const std::string& name) override {
        auto it = classes.find(name);
        return JavaClass{it == classes.end() ? 0 : it->second.id, name};
    }
    Result<JavaObject> staticObjectField(const JavaClass& cls, const std::string& field, const std::string&) override {
        StandInClass* c = lookup(cls);
        if (!c) return Error{"no Java VM to read " + cls.name + "." + field};
        // A field that is absent or null is an answer: the caller decides what it means.
        auto f = c->objects.find(field);
        return f == c->objects.end() ? JavaObject{} : f->second;
    }
    Status callStatic(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) override {
        StandInClass* c = lookup(cls);
        if (!c) return Error{"no Java VM to call " + cls.name + "." + method};
        // Only declared methods count as reached: an undeclared one returns an error and leaves no
        // entry in calls.
        if (!c->methods.contains(method)) return Error{cls.name + " has no static method " + method};
        calls.push_back({dotted(cls.name), method, args});
        return {};
    }
    // Restarts nextId too, so ids given out before a reset are given out again after it.
    void reset() override { *this = StandIn{}; }
};

StandIn& table() {
    // Built on first use and reset in place, so references from standIn() and calls() keep
    // pointing at the same table.
    static StandIn s;
    return s;
}

}  // namespace

Backend& standIn() { return table(); }

void defineClass(const std::string& name) {
    auto& c = table().classes[dotted(name)];
    if (c.id == 0) c.id = table().nextId++;
}

JavaObject defineStaticObject(const std::string& cls, const std::string& field) {
    defineClass(cls);
    auto& obj = table().classes[dotted(cls)].objects[field];
    // Defining the same field again keeps its first id, so handles already read stay equal to
    // later ones.
    if (!obj) obj = JavaObject{table().nextId++};
    return obj;
}

void defineStaticMethod(const std::string& cls, const std::string& method) {
    defineClass(cls);
    table().classes[dotted(cls)].methods.insert(method);
}

const std::vector<StaticCall>& calls() { return table().calls; }

void clear() { table().reset(); }

}  // namespace pf::bridge::desktop
