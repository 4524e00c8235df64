// The bridge's own checks, the same whichever backend answers: missing classes and objects are
// logged here, so a caller that skipped its check shows up on the desktop and on a device alike.
#include "platform/bridge/Bridge.h"

#include <algorithm>

#include "platform/bridge/DesktopVm.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace pf::bridge {
namespace {

Backend* gBackend = nullptr;

Backend& backend() { return gBackend ? *gBackend : desktop::standIn(); }

std::string ofMissingClass(const JavaClass& cls) {
    return " of a missing class" + (cls.name.empty() ? std::string() : " " + cls.name);
}

class BridgeSystem : public System {
public:
    const char* name() const override { return "bridge"; }
    void reset() override {
        if (gBackend) gBackend->reset();
        desktop::clear();
    }
};
PF_SYSTEM(BridgeSystem, 95);

}  // namespace

std::string dotted(std::string name) {
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

void setBackend(Backend* b) { gBackend = b; }

JavaClass findClass(const std::string& name) {
    JavaClass cls = backend().findClass(dotted(name));
    cls.name = name;  // as the caller spelt it, for its error lines
    return cls;
}

JavaObject getStaticObjectField(const JavaClass& cls, const std::string& field, const std::string& type) {
    if (!cls) {
        log::error("bridge: static field " + field + " (" + type + ")" + ofMissingClass(cls));
        return {};
    }
    Result<JavaObject> obj = backend().staticObjectField(cls, field, type);
    if (!obj) {
        log::error("bridge: " + obj.error());
        return {};
    }
    return obj.value();
}

void callStaticMethod(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) {
    if (!cls) {
        log::error("bridge: static method " + method + ofMissingClass(cls));
        return;
    }
    for (const auto& a : args) {
        if (!a) {
            log::error("bridge: " + cls.name + "." + method + " called with a missing object");
            return;
        }
    }
    if (Status s = backend().callStatic(cls, method, args); !s) log::error("bridge: " + s.error());
}

}  // namespace pf::bridge
