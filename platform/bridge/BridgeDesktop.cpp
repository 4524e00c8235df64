// The desktop has no Java VM: every class is missing, and using a missing class or object is
// logged so that a caller that skipped its check shows up in the log.
#include "platform/bridge/Bridge.h"

#include "platform/log/Log.h"

namespace pf::bridge {

JavaClass findClass(const std::string& name) { return JavaClass{0, name}; }

JavaObject getStaticObjectField(const JavaClass& cls, const std::string& field, const std::string& type) {
    if (!cls) {
        log::error("bridge: static field " + field + " (" + type + ") of a missing class" +
                   (cls.name.empty() ? std::string() : " " + cls.name));
        return {};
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
    log::error("bridge: no Java VM to call " + cls.name + "." + method);
}

}  // namespace pf::bridge
