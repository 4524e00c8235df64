// The cached per-type component lists (World::live) and the frame's behaviour list built from
// them: after each kind of change they hold what a fresh walk of the tree finds, in scene order.
#include <gtest/gtest.h>

#include <functional>

#include "core_probe.h"
#include "platform/core/World.h"

namespace pf::test {
namespace {

// A root with a nested child, an inactive branch and a second root: probes named after their place.
constexpr const char* kScene = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "fields": {"label": "a"}}], "children": [
    {"name": "B", "components": [{"type": "Probe", "fields": {"label": "b"}}]},
    {"name": "Off", "active": false, "components": [{"type": "Probe", "fields": {"label": "off"}}]}]},
  {"name": "C", "components": [{"type": "Probe", "fields": {"label": "c"}}]}]})";

std::vector<std::string> labels(const std::vector<Probe*>& ps) {
    std::vector<std::string> out;
    for (auto* p : ps) out.push_back(p->label);
    return out;
}

Probe& attachProbe(Object& o, const std::string& label) {
    Probe& p = o.add<Probe>();
    p.label = label;
    world().awaken(o);
    return p;
}

class LiveLists : public ProbeWorld {};

TEST_F(LiveLists, FollowEveryChangeInSceneOrder) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> active;  // live<Probe>()
        std::vector<std::string> all;     // live<Probe>(true)
        std::vector<std::string> updated;  // objects whose probes ran onUpdate in the next frame
    };
    auto find = [](const char* path) { return world().findPath(path, true); };
    const std::vector<Case> cases = {
        {"nothing changes", [] {}, {"a", "b", "c"}, {"a", "b", "off", "c"}, {"A", "B", "C"}},
        {"create a root", [] { attachProbe(world().create("D"), "d"); }, {"a", "b", "c", "d"},
         {"a", "b", "off", "c", "d"}, {"A", "B", "C", "D"}},
        {"create a child", [&] { attachProbe(world().create("E", find("A")), "e"); }, {"a", "b", "e", "c"},
         {"a", "b", "off", "e", "c"}, {"A", "B", "E", "C"}},
        {"attach to an existing object", [&] { attachProbe(*find("C"), "c2"); }, {"a", "b", "c", "c2"},
         {"a", "b", "off", "c", "c2"}, {"A", "B", "C", "C"}},
        {"destroy a leaf",
         [&] {
             world().destroy(*find("A/B"));
             world().processDestructions(0.0);
         },
         {"a", "c"}, {"a", "off", "c"}, {"A", "C"}},
        {"destroy a parent with its children",
         [&] {
             world().destroy(*find("A"));
             world().processDestructions(0.0);
         },
         {"c"}, {"c"}, {"C"}},
        {"deactivate a parent", [&] { find("A")->setActive(false); }, {"c"}, {"a", "b", "off", "c"}, {"C"}},
        {"activate a branch", [&] { find("A/Off")->setActive(true); }, {"a", "b", "off", "c"},
         {"a", "b", "off", "c"}, {"A", "B", "Off", "C"}},
        // A switched-off component stays listed (as findAll lists it); its handlers stop.
        {"disable a component", [&] { find("A/B")->get<Probe>()->setEnabled(false); }, {"a", "b", "c"},
         {"a", "b", "off", "c"}, {"A", "C"}},
        {"enable it again",
         [&] {
             find("A/B")->get<Probe>()->setEnabled(false);
             find("A/B")->get<Probe>()->setEnabled(true);
         },
         {"a", "b", "c"}, {"a", "b", "off", "c"}, {"A", "B", "C"}},
        {"reparent a root under another", [&] { find("C")->setParent(find("A/B")); }, {"a", "b", "c"},
         {"a", "b", "c", "off"}, {"A", "B", "C"}},
        {"reparent a child to the roots", [&] { find("A/B")->setParent(nullptr); }, {"a", "c", "b"},
         {"a", "off", "c", "b"}, {"A", "C", "B"}},
        {"reparent under an inactive object", [&] { find("C")->setParent(find("A/Off")); }, {"a", "b"},
         {"a", "b", "off", "c"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().clear();
        load(kScene);
        frames(1);  // every probe started, the lists built before the change
        ASSERT_EQ(labels(world().live<Probe>()), (std::vector<std::string>{"a", "b", "c"}));
        c.change();
        EXPECT_EQ(labels(world().live<Probe>()), c.active);
        EXPECT_EQ(labels(world().live<Probe>(true)), c.all);
        // The same as walking the tree now.
        EXPECT_EQ(labels(world().live<Probe>()), labels(world().findAll<Probe>()));
        EXPECT_EQ(labels(world().live<Probe>(true)), labels(world().findAll<Probe>(true)));
        frames(1);  // new probes start
        events().clear();
        frames(1);
        std::vector<std::string> updated;
        for (const std::string& e : eventsOf(""))
            if (e.size() > 7 && e.compare(e.size() - 7, 7, ".update") == 0) updated.push_back(e.substr(0, e.size() - 7));
        EXPECT_EQ(updated, c.updated);
    }
}

}  // namespace
}  // namespace pf::test
