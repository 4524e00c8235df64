/*
 * Answers the bridge's class, field and method calls from a Java VM through JNI. Handles are ids
 * into one map of global references: findClass and staticObjectField add classes and field values
 * to it, and callStatic looks up both its class and its arguments there. Each of these three works
 * inside a local reference frame, so only what keep() turned into a global reference outlives the
 * call. Java exceptions are cleared on the way and become an empty handle or an error text. All
 * calls use the one stored JNIEnv, which JNI ties to a single thread.
 */
#include "platform/bridge/JniBackend.h"

#include <jni.h>

#include <algorithm>

namespace pf::bridge {
namespace {

constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

std::string text(JNIEnv* env, jstring s) {
    if (!s) return "null";
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Takes a pending Java exception, if any, and gives its toString(); an invocation's wrapper
// gives way to the exception the method threw. Empty when none was pending.
std::string takeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return {};
    // Must come before the lookups below: JNI forbids most calls while an exception is pending.
    // The local reference in thrown stays usable.
    env->ExceptionClear();
    jclass invocation = env->FindClass("java/lang/reflect/InvocationTargetException");
    // Reflection wraps whatever the invoked method throws. For an IllegalStateException with
    // message "x", the text becomes "java.lang.IllegalStateException: x" instead of naming the
    // wrapper.
    if (invocation && env->IsInstanceOf(thrown, invocation)) {
        jclass throwable = env->FindClass("java/lang/Throwable");
        jmethodID getCause = env->GetMethodID(throwable, "getCause", "()Ljava/lang/Throwable;");
        auto cause = static_cast<jthrowable>(env->CallObjectMethod(thrown, getCause));
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (cause) thrown = cause;
    }
    jclass object = env->FindClass("java/lang/Object");
    jmethodID toString = env->GetMethodID(object, "toString", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        // Not left empty, since callers read an empty text as no exception.
        return "an exception";
    }
    return text(env, s);
}

// Frees the local references that one bridge call makes, however it returns.
struct LocalFrame {
    JNIEnv* env;
    explicit LocalFrame(JNIEnv* e) : env(e) { env->PushLocalFrame(32); }
    // Nothing is carried out of the frame, so a result must pass through keep() before the
    // function returns.
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
};

// JNI lookups and signatures want slashes, while ClassLoader.loadClass and the bridge use dots.
std::string slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

}  // namespace

JniBackend::JniBackend(JNIEnv_* env, _jobject* classLoader) : env_(env) {
    // A global reference, because the one passed in may be local and end with the native call that
    // supplied it.
    if (classLoader) loader_ = env_->NewGlobalRef(classLoader);
}

JniBackend::~JniBackend() {
    reset();
    if (loader_) env_->DeleteGlobalRef(loader_);
}

void JniBackend::reset() {
    for (auto& [id, ref] : refs_) env_->DeleteGlobalRef(ref);
    // The loader and nextId_ are left alone: classes can still be found afterwards, and a handle
    // from before the reset finds nothing instead of a newer object.
    refs_.clear();
}

jobject JniBackend::object(std::uint64_t id) const {
    auto it = refs_.find(id);
    return it == refs_.end() ? nullptr : it->second;
}

std::uint64_t JniBackend::keep(jobject local) {
    // Takes a new id every time, so finding one class twice gives two handles, both held until
    // reset().
    const std::uint64_t id = nextId_++;
    refs_[id] = env_->NewGlobalRef(local);
    env_->DeleteLocalRef(local);
    return id;
}

JavaClass JniBackend::findClass(const std::string& dotted) {
    JNIEnv* env = env_;
    LocalFrame frame(env);
    jobject cls = nullptr;
    if (loader_) {
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        jstring name = env->NewStringUTF(dotted.c_str());
        // A null name means NewStringUTF failed with an exception pending, which the check below
        // turns into a missing class.
        if (name) cls = env->CallObjectMethod(loader_, loadClass, name);
    } else {
        cls = env->FindClass(slashed(dotted).c_str());
    }
    // ClassNotFoundException or NoClassDefFoundError: the class is missing, which is an answer.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return JavaClass{0, dotted};
    }
    return cls ? JavaClass{keep(cls), dotted} : JavaClass{0, dotted};
}

Result<JavaObject> JniBackend::staticObjectField(const JavaClass& cls, const std::string& field,
                                                 const std::string& type) {
    auto c = static_cast<jclass>(object(cls.id));
    if (!c) return Error{"no class " + cls.name + " in this Java VM to read " + field};
    JNIEnv* env = env_;
    LocalFrame frame(env);
    // "android.app.Activity" becomes "Landroid/app/Activity;". JNI compares this with the declared
    // type exactly, so a field declared as a subclass of it is not found.
    const std::string signature = "L" + slashed(type) + ";";
    jfieldID id = env->GetStaticFieldID(c, field.c_str(), signature.c_str());
    // NoSuchFieldError: absent (or of another type), an answer like a null field.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return JavaObject{};
    }
    jobject value = env->GetStaticObjectField(c, id);
    return value ? JavaObject{keep(value)} : JavaObject{};
}

Status JniBackend::callStatic(const JavaClass& cls, const std::string& method, const std::vector<JavaObject>& args) {
    auto c = static_cast<jclass>(object(cls.id));
    if (!c) return Error{"no class " + cls.name + " in this Java VM to call " + method};
    std::vector<jobject> argv;
    for (const JavaObject& a : args) {
        jobject o = object(a.id);
        if (!o) return Error{cls.name + "." + method + " called with an object of another VM"};
        argv.push_back(o);
    }
    JNIEnv* env = env_;
    LocalFrame frame(env);
    jclass classClass = env->FindClass("java/lang/Class");
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    // getMethods lists public methods only, inherited ones included. It is called on c, which is
    // itself an instance of java.lang.Class.
    jmethodID getMethods = env->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    jmethodID isInstance = env->GetMethodID(classClass, "isInstance", "(Ljava/lang/Object;)Z");
    jmethodID getName = env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
    jmethodID getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
    jmethodID getParameterTypes = env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    jmethodID invoke = env->GetMethodID(methodClass, "invoke", "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;");

    // Every call that can throw is checked before the next one, as JNI requires.
    auto failed = [env] { return env->ExceptionCheck() == JNI_TRUE; };
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(c, getMethods));
    jobject chosen = nullptr;
    // After a failed getMethods the array is not usable, so a count of 0 skips the loop.
    const jsize count = failed() ? 0 : env->GetArrayLength(methods);
    // The first fit wins. Java promises no order for getMethods, so between overloads that all
    // accept the arguments the choice is open.
    for (jsize i = 0; i < count && !chosen && !failed(); ++i) {
        jobject m = env->GetObjectArrayElement(methods, i);
        const jint modifiers = env->CallIntMethod(m, getModifiers);
        if (failed()) break;
        auto name = static_cast<jstring>(env->CallObjectMethod(m, getName));
        if (failed()) break;
        bool fits = (modifiers & kStatic) != 0 && text(env, name) == method;
        // Freed on each pass, as a class may have far more methods than the 32 references the
        // frame asked for.
        env->DeleteLocalRef(name);
        if (fits) {
            auto params = static_cast<jobjectArray>(env->CallObjectMethod(m, getParameterTypes));
            if (failed()) break;
            fits = env->GetArrayLength(params) == static_cast<jsize>(argv.size());
            for (std::size_t k = 0; fits && k < argv.size(); ++k) {
                jobject type = env->GetObjectArrayElement(params, static_cast<jsize>(k));
                // Subclass instances fit too. For a primitive parameter such as int, isInstance is
                // false for every object, so such a method is never chosen.
                fits = env->CallBooleanMethod(type, isInstance, argv[k]) == JNI_TRUE && !failed();
                env->DeleteLocalRef(type);
            }
            env->DeleteLocalRef(params);
        }
        if (fits) {
            // This reference is kept, since invoke needs it after the loop.
            chosen = m;
        } else {
            env->DeleteLocalRef(m);
        }
    }
    // Tested before chosen, so that a search cut short by an exception is reported as that and not
    // as a missing method.
    if (std::string e = takeException(env); !e.empty()) return Error{cls.name + "." + method + ": " + e};
    if (!chosen) {
        return Error{cls.name + " has no static method " + method + " taking " + std::to_string(argv.size()) +
                     (argv.size() == 1 ? " such object" : " such objects")};
    }
    jclass objectClass = env->FindClass("java/lang/Object");
    jobjectArray boxed = env->NewObjectArray(static_cast<jsize>(argv.size()), objectClass, nullptr);
    if (!boxed) return Error{cls.name + "." + method + ": " + takeException(env)};
    for (std::size_t k = 0; k < argv.size(); ++k) env->SetObjectArrayElement(boxed, static_cast<jsize>(k), argv[k]);
    // A static method needs no receiver, hence the null. The returned reference is ignored and
    // goes with the frame.
    env->CallObjectMethod(chosen, invoke, nullptr, boxed);
    if (std::string e = takeException(env); !e.empty()) return Error{cls.name + "." + method + " threw " + e};
    return {};
}

}  // namespace pf::bridge
