// The frame loop. One frame, in order: 1 scene load carried out · 2 input sampled · 3 onStart of
// new components · 4 fixed physics steps with their events · 5 onUpdate · 6 routines waiting on
// seconds or a frame · 7 tweens · 8 onLateUpdate · 9 render · 10 GUI pass · 11 routines waiting
// for the end of the frame · 12 destructions · 13 settings flush if anything changed.
// Facilities plug in as Systems; a handler that throws is logged and the frame goes on.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf {

class Object;
class Gui;

struct EngineConfig {
    bool headless = true;
    std::string contentDir = "content";
    std::string assetsDir;  // generated sounds and fonts; searched after contentDir
    std::string dataDir;    // "" keeps settings in memory only
    int width = 1280;
    int height = 720;
    std::uint64_t seed = 1;
    std::string language;  // "" = from the locale
    std::string version = "1.26";
    std::string screenshot;  // PNG of the last frame, when set
};

// A facility that takes part in the frame. Each hook runs at its place in the frame order.
class System {
public:
    virtual ~System() = default;
    virtual const char* name() const = 0;
    virtual void init(const EngineConfig&) {}
    virtual void shutdown() {}
    // Back to a fresh state (a new run, each test).
    virtual void reset() {}
    virtual void sampleInput() {}
    virtual void fixedUpdate(float /*dt*/) {}  // physics owns the fixed step
    virtual void physicsFrame(float /*gameDelta*/) {}
    virtual void updateTweens(float /*gameDelta*/) {}
    virtual void render() {}
    virtual void gui() {}  // calls onGui of behaviours when it owns a Gui
    virtual void endFrame() {}
    virtual void afterSceneLoad() {}
    virtual void appPause(bool /*paused*/) {}
    // Adds this facility's sections to a dump.
    virtual void dump(nlohmann::json& /*out*/) {}
    virtual void dumpObject(const Object&, nlohmann::json& /*out*/) {}
};

class Engine {
public:
    static Engine& get();

    // Systems register once at start-up, in the order given by priority (lower first).
    void addSystem(System* system, int priority);
    const std::vector<System*>& systems() const { return systems_; }
    template <class S>
    S* system() const {
        for (auto* s : systems_)
            if (auto* t = dynamic_cast<S*>(s)) return t;
        return nullptr;
    }

    // Sets up every facility for a run. Call reset() before a second run in one process.
    void init(const EngineConfig& config);
    const EngineConfig& config() const { return config_; }
    // Destroys every object and returns every facility and class static to its initial state.
    void reset();
    void shutdown();

    // One frame of real duration dt.
    void frame(float dt);
    std::int64_t frameCount() const;

    // Quitting: the quit handlers run and settings are flushed once, at the end of the frame.
    void quit();
    bool quitRequested() const { return quitRequested_; }
    bool finished() const { return finished_; }
    // Runs the quit handlers and flushes settings now (end of a run).
    void finish();
    // The app goes to the background (true) or comes back (false).
    void appPause(bool paused);

    // The GUI pass: systems that own a Gui call this with it.
    void runGuiHandlers(Gui& gui);

    // A facility that could not start (no GL context, say) says why here; the driver exits with 2.
    void setInitError(std::string e) { if (initError_.empty()) initError_ = std::move(e); }
    const std::string& initError() const { return initError_; }
    // The driver marks the frame after which the run ends (screenshots are taken in it).
    void setLastFrame(bool last) { lastFrame_ = last; }
    bool isLastFrame() const { return lastFrame_ || quitRequested_; }

    // Errors of the last scene load (logged as well).
    const std::string& lastLoadError() const { return lastLoadError_; }

    nlohmann::json dump() const;

    // App version "major.minor" (minor = two-digit year).
    const std::string& version() const { return config_.version; }

private:
    Engine() = default;
    void callBehaviours(const std::function<void(class Behaviour&)>& fn, const char* what);

    EngineConfig config_;
    std::vector<std::pair<int, System*>> prioritized_;
    std::vector<System*> systems_;
    bool quitRequested_ = false;
    bool finished_ = false;
    std::string lastLoadError_;
    std::string initError_;
    bool lastFrame_ = false;
};

namespace detail {
struct SystemRegistrar {
    SystemRegistrar(System* s, int priority) { Engine::get().addSystem(s, priority); }
};
}  // namespace detail

}  // namespace pf

// In a facility's .cpp: PF_SYSTEM(PhysicsSystem, 40) registers one instance of the class.
#define PF_SYSTEM(T, PRIORITY)                                          \
    static T pf_system_instance_##T;                                    \
    static const ::pf::detail::SystemRegistrar pf_system_registrar_##T{ \
        &pf_system_instance_##T, PRIORITY}
