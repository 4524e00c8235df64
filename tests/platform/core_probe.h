// A behaviour that writes every handler call into one shared event list, so tests can assert on
// the order in which the engine calls things. Its fields cover every field codec.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/time/Routine.h"

namespace pf::test {

std::vector<std::string>& events();
// Events that start with prefix, in order.
std::vector<std::string> eventsOf(const std::string& prefix);

class Probe : public Behaviour {
public:
    std::string label;
    int count = 0;
    float speed = 1.0f;
    bool flag = false;
    glm::vec3 offset{0.0f};
    Color color{1.0f};
    ObjRef target;
    Ref<Probe> other;
    std::vector<int> values;
    Asset<Template> prefab;

    static int total;  // class static, reset between runs

    void onCreate() override { note("create"); }
    void onStart() override { note("start"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onAppPause(bool paused) override { note(paused ? "pause" : "resume"); }
    void onAppQuit() override { note("quit"); }
    void Ping() {
        ++count;
        ++total;
        note("Ping");
    }
    // Quiet probes keep the per-frame handlers out of the event list.
    bool quiet = false;

    void note(const std::string& what);
    static void reflect(TypeBuilder<Probe>& t);
};

}  // namespace pf::test

#include "tests/support/TestWorld.h"

namespace pf::test {
// A fresh engine with an empty event list.
class ProbeWorld : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        events().clear();
    }
};
}  // namespace pf::test
