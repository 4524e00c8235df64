/*
 * Runs the game frame by frame, calling the registered systems and the scene's behaviours at fixed
 * points. After the onStart step, frame() copies the live behaviours into one shared list;
 * callBehaviours and runGuiHandlers walk it, and it is emptied after destructions, so outside that
 * window both do nothing. Systems enter through addSystem, and init must set them up before the
 * first frame. A quit request only sets a flag, which frame() turns into finish() once its other
 * steps are done.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/settings/Settings.h"
#include "platform/text/Text.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace pf {

using nlohmann::json;

Time& time() {
    static Time t;
    return t;
}

World& world() {
    static World w;
    return w;
}

Object* resolve(ObjectId id) { return world().get(id); }

// Built on first use, because the PF_SYSTEM registrars call this during static initialisation,
// when a plain global in this file might not exist yet.
Engine& Engine::get() {
    static Engine e;
    return e;
}

void Engine::addSystem(System* system, int priority) {
    prioritized_.push_back({priority, system});
    // The stable sort keeps registration order among equal priorities: adding 40, 10, 40 gives 10,
    // first 40, second 40. The pointers are not owned and must outlive the engine's use of them.
    std::stable_sort(prioritized_.begin(), prioritized_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    systems_.clear();
    for (auto& [p, s] : prioritized_) systems_.push_back(s);
}

void Engine::init(const EngineConfig& config) {
    config_ = config;
    std::vector<std::string> roots{config.contentDir};
    if (!config.assetsDir.empty()) roots.push_back(config.assetsDir);
    content::setRoots(roots);
    random::seed(config.seed);
    if (!config.language.empty()) {
        text::setLanguage(config.language);
    } else {
        text::resetLanguage();
    }
    quitRequested_ = false;
    finished_ = false;
    // Cleared before the systems start, since their init may report through setInitError, which
    // keeps just the first message until this reset.
    initError_.clear();
    lastFrame_ = false;
    for (auto* s : systems_) s->init(config_);
}

void Engine::reset() {
    // Objects go first, while the scheduler, statics and systems they may refer to still hold
    // their state.
    world().clear();
    Scheduler::get().clear();
    Registry::get().resetStatics();
    time() = Time{};
    SceneManager::get().reset();
    for (auto* s : systems_) s->reset();
    log::clearCapture();
    quitRequested_ = false;
    finished_ = false;
    lastLoadError_.clear();
}

void Engine::shutdown() {
    world().clear();
    // Reverse priority order, so a system stops before the lower-priority-number ones it may build
    // on.
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) (*it)->shutdown();
}

std::int64_t Engine::frameCount() const { return time().frame; }

namespace {
// Turns an exception into a log line such as "A/B / js_Click: onUpdate failed: ..." and returns
// normally, so the caller's loop moves on to the next behaviour. The rest of the throwing handler
// is skipped.
template <class Fn>
void guarded(Behaviour& b, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& ex) {
        log::error(b.object().path() + " / " + b.typeName() + ": " + what + " failed: " + ex.what());
    } catch (...) {
        log::error(b.object().path() + " / " + b.typeName() + ": " + what + " failed");
    }
}

// Behaviours in scene order, taken once per frame: nothing is destroyed before step 12. A copy
// of the world's cached list into kept capacity, so handlers that create objects cannot disturb it.
std::vector<Behaviour*>& frameBehaviours() {
    static std::vector<Behaviour*> list;
    return list;
}

// Runs after the onStart step, so a behaviour started in this frame also gets its first onUpdate
// in it. One created later in the frame waits for the next copy.
void gatherBehaviours() { frameBehaviours() = world().live<Behaviour>(true); }
}  // namespace

void Engine::callBehaviours(const std::function<void(Behaviour&)>& fn, const char* what) {
    for (Behaviour* b : frameBehaviours()) {
        // Tested at the moment of the call, not when the list was taken: if one handler disables a
        // later behaviour, that one is skipped in the same pass.
        if (!b->started_ || !b->isActiveAndEnabled()) continue;
        guarded(*b, what, [&] { fn(*b); });
    }
}

void Engine::frame(float dt) {
    Time& t = time();
    t.advance(dt);

    // 1 scene load
    if (SceneManager::get().loadPending()) {
        Status s = SceneManager::get().performPendingLoad();
        if (!s) {
            lastLoadError_ = s.error();
            log::error(s.error());
        }
        // The hold belongs to the scene that set it; the new one starts with its game time.
        t.release();
        // Runs after a failed load too, not only after a successful one.
        for (auto* sys : systems_) sys->afterSceneLoad();
    }
    // 2 input
    for (auto* sys : systems_) sys->sampleInput();
    // 3 onStart of new components
    {
        // Swapped, not moved, so both lists keep their storage from frame to frame.
        static std::vector<Ref<Behaviour>> pending, later;
        // onStart may create or enable components, which appends to the world's queue. Iterating
        // over a separate list keeps the loop valid, and those newcomers start next frame.
        pending.swap(world().pendingStarts());
        world().pendingStarts().clear();
        later.clear();
        for (auto& ref : pending) {
            Behaviour* b = ref.get();
            // The owner may be gone by now, or the same behaviour may be queued twice, as when it
            // was enabled, disabled and enabled again before its first start.
            if (!b || b->started_) continue;
            if (!b->isActiveAndEnabled()) {
                later.push_back(ref);
                continue;
            }
            // Set before the call, so an onStart that throws is not retried, and one that toggles
            // its own component does not queue itself again.
            b->started_ = true;
            guarded(*b, "onStart", [&] { b->onStart(); });
        }
        auto& now = world().pendingStarts();
        // Behaviours still inactive go ahead of newcomers. With A, B (inactive) and C pending, and
        // A's onStart adding D, the next queue is B, D.
        now.insert(now.begin(), later.begin(), later.end());
        pending.clear();
    }
    gatherBehaviours();
    // 4 physics
    for (auto* sys : systems_) sys->physicsFrame(t.delta);
    // 5 onUpdate
    callBehaviours([](Behaviour& b) { b.onUpdate(); }, "onUpdate");
    // 6 routines on seconds or frames
    Scheduler::get().runTimed();
    // 7 tweens
    for (auto* sys : systems_) sys->updateTweens(t.delta);
    // 8 onLateUpdate
    callBehaviours([](Behaviour& b) { b.onLateUpdate(); }, "onLateUpdate");
    // 9 render, 10 GUI
    for (auto* sys : systems_) sys->render();
    for (auto* sys : systems_) sys->gui();
    // 11 end-of-frame routines
    Scheduler::get().runEndOfFrame();
    for (auto* sys : systems_) sys->endFrame();
    // 12 destructions
    world().processDestructions(t.time);
    // The list holds raw pointers, and the destructions just carried out may have freed some of
    // them.
    frameBehaviours().clear();
    // 13 settings
    if (quitRequested_ && !finished_) finish();
    Settings::get().flushIfDue(t.unscaledTime);
    t.endFrame();
}

void Engine::runGuiHandlers(Gui& gui) {
    for (Behaviour* b : frameBehaviours()) {
        if (!b->started_ || !b->isActiveAndEnabled()) continue;
        guarded(*b, "onGui", [&] { b->onGui(gui); });
    }
}

// The current frame still runs to its end, but isLastFrame() turns true at once. Called between
// frames, it makes the next frame the last.
void Engine::quit() { quitRequested_ = true; }

void Engine::finish() {
    if (finished_) return;
    // Set before the handlers run, so an onAppQuit that calls finish() returns at once and no
    // handler runs twice.
    finished_ = true;
    quitRequested_ = true;
    for (Object* o : world().allObjects())
        for (auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->created_)
                guarded(*b, "onAppQuit", [&] { b->onAppQuit(); });
    Settings::get().flush();
}

void Engine::appPause(bool paused) {
    // Weak handles are collected first because a handler may add or remove objects; the second
    // loop then skips any whose object has died. Inactive behaviours are told too, provided
    // onCreate has run.
    std::vector<Ref<Behaviour>> targets;
    for (Object* o : world().allObjects())
        for (auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->created_) targets.emplace_back(b);
    for (auto& r : targets)
        if (Behaviour* b = r.get()) guarded(*b, "onAppPause", [&] { b->onAppPause(paused); });
    for (auto* sys : systems_) sys->appPause(paused);
    Settings::get().flush();
}

namespace {
json vec(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

json Engine::dump() const {
    const Time& t = time();
    json out;
    out["frame"] = t.frame;
    out["time"] = t.time;
    out["unscaledTime"] = t.unscaledTime;
    out["timeScale"] = t.timeScale;
    out["timeHeld"] = t.held;
    out["fixedSteps"] = t.fixedSteps;
    auto& sm = SceneManager::get();
    out["scene"] = {{"index", sm.activeIndex()}, {"file", sm.activeFile()}, {"count", sm.sceneCount()}};
    json objects = json::array();
    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a over transforms; physics refines it
    auto mix = [&hash](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= b[i];
            hash *= 1099511628211ULL;
        }
    };
    for (Object* o : world().allObjects()) {
        json j;
        j["path"] = o->path();
        j["name"] = o->name();
        j["tag"] = o->tag;
        j["layer"] = o->layer;
        j["active"] = o->activeSelf();
        j["activeInHierarchy"] = o->activeInHierarchy();
        j["persistent"] = o->persistent();
        const glm::vec3 p = o->transform().position();
        const glm::quat q = o->transform().rotation();
        // Hashes the raw float bytes, so even 0.0 and -0.0 give different results. Object order
        // matters as well, while scale and component fields do not enter here.
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        j["position"] = vec(p);
        j["rotation"] = vec(o->transform().eulerAngles());
        j["scale"] = vec(o->transform().localScale);
        json comps = json::array();
        for (auto& c : o->components()) {
            json cj;
            cj["type"] = c->typeName();
            cj["enabled"] = c->enabled();
            json fields = json::object();
            if (c->type())
                for (auto& f : c->type()->fields) fields[f.name] = f.write(*c);
            cj["fields"] = fields;
            comps.push_back(cj);
        }
        j["components"] = comps;
        // Called once the object's own entries are complete, so a system can extend or replace
        // them.
        for (auto* sys : systems_) sys->dumpObject(*o, j);
        objects.push_back(j);
    }
    out["objects"] = objects;
    json statics = json::object();
    for (auto& s : Registry::get().statics())
        if (s.write) statics[s.name] = s.write();
    out["statics"] = statics;
    json settings = json::object();
    for (auto& [k, v] : Settings::get().values()) {
        if (std::holds_alternative<int>(v)) {
            settings[k] = std::get<int>(v);
        } else {
            settings[k] = std::get<std::string>(v);
        }
    }
    out["settings"] = settings;
    json logLines = json::array();
    for (auto& l : log::captured()) logLines.push_back((l.level == log::Level::Error ? "error: " : "") + l.text);
    out["log"] = logLines;
    // Facilities that own these sections replace them in their dump hooks.
    out["gui"] = json::array();
    out["sounds"] = json::array();
    out["camera"] = json::object();
    out["display"] = {{"width", config_.width}, {"height", config_.height}};
    char buf[32];
    // Sixteen zero-padded hex digits as text, since a JSON reader that stores numbers as doubles
    // would lose precision above 2^53.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    out["stateHash"] = buf;
    for (auto* sys : systems_) sys->dump(out);
    return out;
}

}  // namespace pf
