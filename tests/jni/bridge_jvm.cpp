// The bridge against a real Java VM through JNI, the code path of an Android device: a desktop
// JVM runs Java classes of our own in place of the game's activity and the publisher's SDK
// (tests/jni/java), each set of them in a folder, so a class loader over some of the folders
// is an app with the others left out.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/publisher/OrvaneMarker.h"
#include "platform/bridge/JniBackend.h"
#include "platform/log/Log.h"
#include "support/TestWorld.h"

namespace {

using Lines = std::vector<std::string>;

std::string classes(const std::string& dir) { return std::string(PF_JAVA_CLASSES) + "/" + dir; }

// What the VM prints; its JNI checks (-Xcheck:jni) warn here about a call the bridge made
// wrongly, which fails the test.
std::string& vmOutput() {
    static std::string out;
    return out;
}
extern "C" jint JNICALL vmPrint(FILE*, const char* format, va_list args) {
    char buf[2048];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    vmOutput().append(buf, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
    return n;
}

// One VM for the process (JNI starts no second one); its class path is the complete app.
JNIEnv* jvm() {
    static JNIEnv* env = [] {
        std::string classPath =
            "-Djava.class.path=" + classes("android") + ":" + classes("player") + ":" + classes("sdk");
        std::string options[] = {classPath, "-Xcheck:jni", "-Xrs", "-Xmx64m", "-XX:+UseSerialGC"};
        std::vector<JavaVMOption> vmOptions;
        for (auto& o : options) vmOptions.push_back({o.data(), nullptr});
        vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&vmPrint)});
        JavaVMInitArgs args{JNI_VERSION_1_8, static_cast<jint>(vmOptions.size()), vmOptions.data(), JNI_FALSE};
        JavaVM* vm = nullptr;
        void* e = nullptr;
        return JNI_CreateJavaVM(&vm, &e, &args) == JNI_OK ? static_cast<JNIEnv*>(e) : nullptr;
    }();
    return env;
}

class BridgeJvm : public pf::test::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        env = jvm();
        ASSERT_NE(env, nullptr) << "the Java VM did not start";
        vmOutput().clear();
        env->PushLocalFrame(256);  // the test's own references, freed in TearDown
    }
    void TearDown() override {
        if (env) env->PopLocalFrame(nullptr);
        EXPECT_EQ(vmOutput().find("WARNING"), std::string::npos) << vmOutput();
        TestWorld::TearDown();  // the engine reset lets go of the backend's handles
        pf::bridge::setBackend(nullptr);
        backend.reset();
    }

    // A JNI call of the test itself that threw.
    void noException(const char* what) {
        if (!env->ExceptionCheck()) return;
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << what << " threw";
    }
    // A loader that sees only these folders; without a parent, the VM's class path stays out.
    jobject loaderOver(const std::vector<std::string>& dirs) {
        jclass fileClass = env->FindClass("java/io/File");
        jclass urlClass = env->FindClass("java/net/URL");
        jclass uriClass = env->FindClass("java/net/URI");
        jmethodID newFile = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V");
        jmethodID toUri = env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;");
        jmethodID toUrl = env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;");
        jobjectArray urls = env->NewObjectArray(static_cast<jsize>(dirs.size()), urlClass, nullptr);
        for (std::size_t i = 0; i < dirs.size(); ++i) {
            jobject file = env->NewObject(fileClass, newFile, env->NewStringUTF(classes(dirs[i]).c_str()));
            noException("new File");
            jobject uri = env->CallObjectMethod(file, toUri);
            noException("File.toURI");
            jobject url = env->CallObjectMethod(uri, toUrl);
            noException("URI.toURL");
            env->SetObjectArrayElement(urls, static_cast<jsize>(i), url);
        }
        jclass loaderClass = env->FindClass("java/net/URLClassLoader");
        jmethodID newLoader = env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
        jobject loader = env->NewObject(loaderClass, newLoader, urls, nullptr);
        noException("new URLClassLoader");
        return loader;
    }
    // A class as the app sees it: through the loader, or the VM's class path without one.
    jclass javaClass(jobject loader, const char* dotted) {
        if (!loader) {
            std::string slashed = dotted;
            for (char& c : slashed)
                if (c == '.') c = '/';
            return env->FindClass(slashed.c_str());
        }
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        auto cls = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, env->NewStringUTF(dotted)));
        noException(dotted);
        return cls;
    }
    // The activity comes up: from now on it is the player class's current one.
    jobject startActivity(jobject loader) {
        jclass player = javaClass(loader, orvane::kPlayerClass);
        jobject activity = env->NewObject(player, env->GetMethodID(player, "<init>", "()V"));
        noException("new GameActivity");
        env->CallVoidMethod(activity, env->GetMethodID(player, "onCreate", "()V"));
        noException("GameActivity.onCreate");
        return activity;
    }
    void use(jobject loader) {
        backend = std::make_unique<pf::bridge::JniBackend>(env, loader);
        pf::bridge::setBackend(backend.get());
    }
    void runMarker() {
        load(R"({"objects": [{"name": "marker", "components": [{"type": "OrvaneMarker"}]}]})");
        frames(1);
    }
    // What the SDK stand-in received: the number of marks and whether the last was this activity.
    std::pair<int, bool> marks(jobject loader, jobject activity) {
        jclass sdk = javaClass(loader, orvane::kMarkerClass);
        const int count = env->GetStaticIntField(sdk, env->GetStaticFieldID(sdk, "marks", "I"));
        jobject last = env->GetStaticObjectField(sdk, env->GetStaticFieldID(sdk, "lastActivity", "Landroid/app/Activity;"));
        return {count, last && env->IsSameObject(last, activity)};
    }
    static Lines lines() {
        Lines out;
        for (const auto& l : pf::log::captured()) {
            EXPECT_EQ(l.level, pf::log::Level::Error) << l.text;
            out.push_back(l.text);
        }
        return out;
    }

    JNIEnv* env = nullptr;
    std::unique_ptr<pf::bridge::JniBackend> backend;
};

TEST_F(BridgeJvm, TheMarkReachesTheSdkWithTheRunningActivity) {
    jobject activity = startActivity(nullptr);  // FindClass, as with no loader set
    use(nullptr);
    runMarker();
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(marks(nullptr, activity), std::make_pair(1, true));
}

TEST_F(BridgeJvm, EachMissingJavaPieceEndsInItsLine) {
    struct Case {
        const char* what;
        std::vector<std::string> dirs;
        bool activity;
        Lines log;
    } cases[] = {
        {"no player class", {"android", "sdk"}, false, {"OrvaneMarker:: couldnt not find GameActivity class"}},
        {"no running activity", {"android", "player", "sdk"}, false,
         {"OrvaneMarker:: couldnt not find currentActivityObject"}},
        {"the SDK left out of the app", {"android", "player"}, true, {"OrvaneMarker:: couldnt not find OrvaneMarker class"}},
        {"an SDK whose marker takes no activity", {"android", "player", "sdk_wrong"}, true,
         {"bridge: com.orvane.sdk.OrvaneMarker has no static method markAppWasRun taking 1 such object"}},
        {"an SDK that throws", {"android", "player", "sdk_throws"}, true,
         {"bridge: com.orvane.sdk.OrvaneMarker.markAppWasRun threw java.lang.IllegalStateException: SDK not "
          "initialised"}},
        {"everything there", {"android", "player", "sdk"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        jobject loader = loaderOver(c.dirs);
        jobject activity = c.activity ? startActivity(loader) : nullptr;
        use(loader);
        runMarker();
        EXPECT_EQ(lines(), c.log);
        if (c.log.empty()) {
            EXPECT_EQ(marks(loader, activity), std::make_pair(1, true));
        }
        EXPECT_FALSE(env->ExceptionCheck()) << "the bridge left a Java exception pending";
    }
}

TEST_F(BridgeJvm, ClassesAndFieldsByName) {
    jobject activity = startActivity(nullptr);
    use(nullptr);
    namespace bridge = pf::bridge;
    const bridge::JavaClass dotted = bridge::findClass("com.piecefall.game.GameActivity");
    const bridge::JavaClass slashed = bridge::findClass("com/piecefall/game/GameActivity");
    ASSERT_TRUE(dotted);
    ASSERT_TRUE(slashed);
    EXPECT_FALSE(bridge::findClass("com.piecefall.game.NoSuchActivity"));
    const bridge::JavaObject field = bridge::getStaticObjectField(slashed, "currentActivity", "android.app.Activity");
    ASSERT_TRUE(field);
    EXPECT_TRUE(env->IsSameObject(backend->object(field.id), activity));
    // An absent field, and the field read as another type, are answers as well.
    EXPECT_FALSE(bridge::getStaticObjectField(dotted, "previousActivity", "android.app.Activity"));
    EXPECT_FALSE(bridge::getStaticObjectField(dotted, "currentActivity", "java.lang.String"));
    EXPECT_EQ(lines(), Lines{});
    EXPECT_FALSE(env->ExceptionCheck());
    // A reset lets go of every handle.
    pf::Engine::get().reset();
    EXPECT_EQ(backend->object(field.id), nullptr);
    EXPECT_EQ(backend->object(dotted.id), nullptr);
}

}  // namespace
