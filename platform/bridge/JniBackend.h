// The bridge over a real Java VM through JNI: what the Android build sets as the backend, and
// what the tests run against a desktop JVM. Classes come from the given class loader (on
// Android the activity's: a thread that native code attached sees only the system classes
// through JNI FindClass), or from FindClass when there is none. A static method is chosen by
// name among the class's public static ones whose parameters accept the arguments, and called
// through reflection, so the game need not know its exact signature. Built only where jni.h
// exists (the NDK, a JDK); the rest of the game never includes it.
#pragma once
#include <cstdint>
#include <map>

#include "platform/bridge/Bridge.h"

struct JNIEnv_;
class _jobject;

namespace pf::bridge {

class JniBackend : public Backend {
public:
    // env: the JNI environment of the game's thread. classLoader: a java.lang.ClassLoader, or
    // null; the backend keeps its own reference.
    explicit JniBackend(JNIEnv_* env, _jobject* classLoader = nullptr);
    ~JniBackend() override;
    JniBackend(const JniBackend&) = delete;
    JniBackend& operator=(const JniBackend&) = delete;

    JavaClass findClass(const std::string& dotted) override;
    Result<JavaObject> staticObjectField(const JavaClass& cls, const std::string& field,
                                         const std::string& type) override;
    Status callStatic(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) override;
    void reset() override;

    // The VM's object behind a handle (a global reference), null for an unknown one.
    _jobject* object(std::uint64_t id) const;

private:
    std::uint64_t keep(_jobject* local);  // a global reference for the local one, which it frees
    JNIEnv_* env_;
    _jobject* loader_ = nullptr;
    std::map<std::uint64_t, _jobject*> refs_;
    std::uint64_t nextId_ = 1;
};

}  // namespace pf::bridge
