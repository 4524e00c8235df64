// The Android Java bridge: classes, static fields and static methods of the running Java VM.
// The desktop implementation has no VM: findClass finds nothing (silently: a missing class is an
// answer, not a fault); reading a field or calling a method on a missing class or object logs an
// error line and does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// The fully qualified name, dots or slashes: "com.example.Player".
JavaClass findClass(const std::string& name);
// The static field of a Java object type ("android.app.Activity"); empty when there is none.
JavaObject getStaticObjectField(const JavaClass& cls, const std::string& field, const std::string& type);
// Calls a static method with object arguments; its result is not returned.
void callStaticMethod(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args);

}  // namespace pf::bridge
