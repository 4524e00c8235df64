// What the desktop bridge answers in place of a Java VM. It starts empty, so every class is
// missing, as on a desktop; a test (or a tool) may declare classes, static object fields and
// static methods to stand for an Android device, and read back the static calls that reached
// them. Emptied by every engine reset.
#pragma once
#include <string>
#include <vector>

#include "platform/bridge/Bridge.h"

namespace pf::bridge::desktop {

// Names as findClass takes them; dots and slashes are the same.
void defineClass(const std::string& name);
// A static field of a defined class that holds an object; reads of it return one handle.
JavaObject defineStaticObject(const std::string& cls, const std::string& field);
void defineStaticMethod(const std::string& cls, const std::string& method);

struct StaticCall {
    std::string cls;  // as defined
    std::string method;
    std::vector<JavaObject> args;
};
// Every call that reached a defined static method, in order.
const std::vector<StaticCall>& calls();

void clear();

// The stand-in as a bridge backend: what the bridge uses while no other is set.
Backend& standIn();

}  // namespace pf::bridge::desktop
