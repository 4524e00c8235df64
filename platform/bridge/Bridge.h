// The Android Java bridge: classes, static fields and static methods of the running Java VM.
// The calls go to a backend: the desktop stand-in (DesktopVm.h) unless one is set, as the
// Android start-up does with a JniBackend over the app's JNI environment. A missing class is an
// answer, not a fault (findClass is silent); reading a field or calling a method on a missing
// class or object, or a call the backend cannot make, logs an error line and does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf::bridge {

// Handles into the VM; an empty handle (id 0) means none.
struct JavaClass {
    std::uint64_t id = 0;
    std::string name;
    explicit operator bool() const { return id != 0; }
};
struct JavaObject {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// "com/example/Player" -> "com.example.Player": both spellings name the same class.
std::string dotted(std::string name);

// The fully qualified name, dots or slashes: "com.example.Player".
JavaClass findClass(const std::string& name);
// The static field of a Java object type ("android.app.Activity"); empty when there is none.
JavaObject getStaticObjectField(const JavaClass& cls, const std::string& field, const std::string& type);
// Calls a static method with object arguments; its result is not returned.
void callStaticMethod(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args);

// What a VM answers. The bridge has already checked the handles it passes on: classes and
// objects are present. Handles stay valid until reset().
class Backend {
public:
    virtual ~Backend() = default;
    // Takes the dotted name; id 0 when the class is missing.
    virtual JavaClass findClass(const std::string& dotted) = 0;
    // An empty handle for a field that is absent or null; an error for a fault.
    virtual Result<JavaObject> staticObjectField(const JavaClass& cls, const std::string& field,
                                                 const std::string& type) = 0;
    virtual Status callStatic(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) = 0;
    // Forgets every handle (an engine reset).
    virtual void reset() = 0;
};
// nullptr: back to the desktop stand-in. The backend outlives its use; the caller owns it.
void setBackend(Backend* backend);

}  // namespace pf::bridge
