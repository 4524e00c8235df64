// Objects in the running world: lookups, activation, destruction, handles, broadcasts,
// persistence, template copies and class statics.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "core_probe.h"
#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf::test {
namespace {

// Two roots, a nested tree, an inactive branch and tags spread across levels.
constexpr const char* kTree = R"({"objects": [
  {"name": "A", "tag": "T", "children": [
    {"name": "B", "children": [{"name": "C", "tag": "T"}, {"name": "D"}]},
    {"name": "Off", "active": false, "tag": "T", "children": [{"name": "Hidden"}]}]},
  {"name": "B", "tag": "U"},
  {"name": "E", "tag": "T"}]})";

class Objects : public ProbeWorld {};

// Lookups return the first match in a depth-first walk, so a deep object under an early root comes
// before a later root of the same name.
TEST_F(Objects, LookupsFollowSceneOrderAndSkipInactiveUnlessAsked) {
    load(kTree);
    auto& w = world();
    struct Case {
        const char* what;
        Object* got;
        const char* path;  // nullptr: nothing found
    };
    // The lookups run while this table is built, before the first check. A wrong result is a
    // pointer to another object, which the path comparison then shows by its full place in the
    // tree.
    const Case cases[] = {
        {"name: first in scene order, depth first", w.find("B"), "A/B"},
        {"name below an inactive parent", w.find("Hidden"), nullptr},
        {"name below an inactive parent, asked", w.find("Hidden", true), "A/Off/Hidden"},
        {"path", w.findPath("A/B/C"), "A/B/C"},
        {"path with a leading slash", w.findPath("/A/B/D"), "A/B/D"},
        {"path of a root that shares a name with a deeper object", w.findPath("B"), "B"},
        {"path that breaks off", w.findPath("A/X/C"), nullptr},
        {"path of an inactive object", w.findPath("A/Off"), nullptr},
        {"path of an inactive object, asked", w.findPath("A/Off", true), "A/Off"},
        {"empty path", w.findPath(""), nullptr},
        {"first with a tag", w.findWithTag("T"), "A"},
        {"tag nobody has", w.findWithTag("none"), nullptr},
        {"child by path from an object", w.findPath("A")->findChild("B/D"), "A/B/D"},
        {"child by index", w.findPath("A")->child(1), "A/Off"},
        {"child index past the end", w.findPath("A")->child(2), nullptr},
    };
    for (const auto& c : cases) {
        if (!c.path) {
            EXPECT_EQ(c.got, nullptr) << c.what;
        } else {
            // Stops the test here, since the next line reads through the pointer.
            ASSERT_NE(c.got, nullptr) << c.what;
            EXPECT_EQ(c.got->path(), c.path) << c.what;
        }
    }
    auto paths = [](const std::vector<Object*>& objs) {
        std::vector<std::string> out;
        for (auto* o : objs) out.push_back(o->path());
        return out;
    };
    EXPECT_EQ(paths(w.findAllWithTag("T")), (std::vector<std::string>{"A", "A/B/C", "E"}));
    // Off itself appears between C and E, its place in the tree, and not at the end of the list.
    EXPECT_EQ(paths(w.findAllWithTag("T", true)), (std::vector<std::string>{"A", "A/B/C", "A/Off", "E"}));
    // allObjects includes inactive objects without being asked, unlike the lookups by name and
    // tag.
    EXPECT_EQ(paths(w.allObjects()), (std::vector<std::string>{"A", "A/B", "A/B/C", "A/B/D", "A/Off", "A/Off/Hidden",
                                                               "B", "E"}));
}

TEST_F(Objects, ComponentsOnSelfAndDescendantsDepthFirst) {
    load(R"({"objects": [{"name": "R", "components": [{"type": "Probe", "fields": {"label": "r"}}], "children": [
      {"name": "X", "children": [{"name": "Y", "components": [{"type": "Probe", "fields": {"label": "y"}}]}]},
      {"name": "Off", "active": false, "components": [{"type": "Probe", "fields": {"label": "off"}}]},
      {"name": "Z", "components": [{"type": "Probe", "fields": {"label": "z1"}},
                                   {"type": "Probe", "fields": {"label": "z2"}}]}]}]})");
    Object* r = world().findPath("R");
    auto labels = [](const std::vector<Probe*>& ps) {
        std::vector<std::string> out;
        for (auto* p : ps) out.push_back(p->label);
        return out;
    };
    // The object's own components come first, then each child's whole branch before the next
    // child. Two components on one object keep the order they were listed in.
    EXPECT_EQ(labels(r->getAllInChildren<Probe>()), (std::vector<std::string>{"r", "y", "z1", "z2"}));
    EXPECT_EQ(labels(r->getAllInChildren<Probe>(true)), (std::vector<std::string>{"r", "y", "off", "z1", "z2"}));
    EXPECT_EQ(labels(world().findPath("R/Z")->getAll<Probe>()), (std::vector<std::string>{"z1", "z2"}));
    // X has no Probe of its own, so the search goes down to Y, while the plain get below looks at
    // X alone.
    EXPECT_EQ(world().findPath("R/X")->getInChildren<Probe>()->label, "y");
    EXPECT_EQ(world().findPath("R/X")->get<Probe>(), nullptr);
    EXPECT_EQ(labels(world().findAll<Probe>()), (std::vector<std::string>{"r", "y", "z1", "z2"}));
    EXPECT_EQ(world().findFirst<Probe>(true)->label, "r");
}

TEST_F(Objects, InactiveObjectsAreCreatedOnFirstActivationAndEnabledOnEach) {
    load(R"({"objects": [{"name": "P", "active": false, "children": [
      {"name": "K", "components": [{"type": "Probe"}]},
      {"name": "Own", "active": false, "components": [{"type": "Probe"}]}]}]})");
    // Loading an inactive object runs none of its handlers, not even create.
    EXPECT_TRUE(events().empty());
    Object* p = world().findPath("P", true);
    p->setActive(true);
    // K is active by its own flag, so switching on its parent is enough to create and enable it.
    EXPECT_EQ(events(), (std::vector<std::string>{"K.create", "K.enable"}));
    p->setActive(false);
    p->setActive(true);
    // The second activation enables again without creating again: create happens once in a
    // component's life.
    EXPECT_EQ(events(), (std::vector<std::string>{"K.create", "K.enable", "K.disable", "K.enable"}));
    events().clear();
    frames(1);
    // Start waits for the next frame and does not run during setActive.
    EXPECT_EQ(eventsOf("K.start"), (std::vector<std::string>{"K.start"}));
    // Own stays off: its flag was never set, whatever its parent does.
    EXPECT_TRUE(eventsOf("Own.").empty());
    world().findPath("P/Own", true)->setActive(true);
    EXPECT_EQ(eventsOf("Own."), (std::vector<std::string>{"Own.create", "Own.enable"}));
}

TEST_F(Objects, DisabledComponentGetsNoFrameHandlers) {
    load(R"({"objects": [{"name": "Q", "components": [{"type": "Probe", "enabled": false}]}]})");
    frames(2);
    // A component loaded as disabled is not even created, though its object is active and two
    // frames have passed.
    EXPECT_TRUE(events().empty());
    world().findPath("Q")->get<Probe>()->setEnabled(true);
    frames(1);
    // The delayed create and enable come first, then start and both frame handlers, all by the end
    // of one frame.
    EXPECT_EQ(events(), (std::vector<std::string>{"Q.create", "Q.enable", "Q.start", "Q.update", "Q.late"}));
}

TEST_F(Objects, RenameIsSeenByLookups) {
    load(kTree);
    Object* c = world().findPath("A/B/C");
    c->setName("Renamed");
    EXPECT_EQ(world().findPath("A/B/Renamed"), c);
    // The old name must stop matching as well, or a lookup could still hand out the renamed
    // object.
    EXPECT_EQ(world().find("C"), nullptr);
    EXPECT_EQ(c->path(), "A/B/Renamed");
}

TEST_F(Objects, DestructionWaitsForTheEndOfTheFrameAndKillsEveryHandle) {
    load(R"({"objects": [{"name": "V", "components": [{"type": "Probe", "fields": {"quiet": true}}],
                          "children": [{"name": "W", "components": [{"type": "Probe", "fields": {"quiet": true}}]}]},
                         {"name": "Keep"}]})");
    frames(1);
    Object* v = world().findPath("V");
    // Three handles are taken, to the object, to its child and to a component on the child,
    // because destroying the parent must empty them all.
    ObjRef ref(v);
    ObjRef child(world().findPath("V/W"));
    Ref<Probe> comp(world().findPath("V/W")->get<Probe>());
    world().destroy(*v);
    world().destroy(*v);  // twice is harmless
    // Still there for the rest of the frame.
    EXPECT_TRUE(ref);
    // The child, too, is found until the frame ends, so code running later in the frame can still
    // use it.
    EXPECT_EQ(world().findPath("V/W"), child.get());
    EXPECT_TRUE(v->destroying());
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child);
    EXPECT_FALSE(comp);
    EXPECT_EQ(comp.get(), nullptr);
    EXPECT_EQ(world().findPath("V"), nullptr);
    // Only Keep is left: W went with its parent.
    EXPECT_EQ(world().objectCount(), 1u);
    // Children go before their parent; disable runs for each.
    EXPECT_EQ(eventsOf("W.disable").size(), 1u);
    EXPECT_EQ(eventsOf("V.disable").size(), 1u);
    // A new object in the freed slot is not the old one.
    Object& fresh = world().create("Fresh");
    EXPECT_FALSE(ref);
    EXPECT_NE(ObjRef(&fresh), ref);
}

TEST_F(Objects, DelayedDestructionCountsGameTime) {
    load(R"({"objects": [{"name": "Later"}]})");
    ObjRef later(world().findPath("Later"));
    time().timeScale = 0.5f;
    world().destroy(*later, 0.5f);  // one second of real time at half speed
    // 55 frames are about 0.92 s of real time, or 0.46 s of game time, just short of the delay.
    // The ten frames after that bring game time to about 0.54 s.
    frames(55, 1.0f / 60.0f);
    EXPECT_TRUE(later);
    frames(10, 1.0f / 60.0f);
    EXPECT_FALSE(later);
}

TEST_F(Objects, BroadcastReachesEveryComponentBelowThatHasTheMessage) {
    load(R"({"objects": [
      {"name": "Top", "components": [{"type": "Probe", "fields": {"quiet": true}}], "children": [
        {"name": "Mid", "components": [{"type": "Probe", "fields": {"quiet": true}},
                                       {"type": "Probe", "fields": {"quiet": true}}], "children": [
          {"name": "Deep", "active": false, "components": [{"type": "Probe", "fields": {"quiet": true}}]}]},
        {"name": "Bare"}]},
      {"name": "Beside", "components": [{"type": "Probe", "fields": {"quiet": true}}]}]})");
    Object* top = world().findPath("Top");
    // Inactive objects below are reached too; objects beside are not.
    EXPECT_EQ(world().broadcast(*top, "Ping"), 4);
    EXPECT_EQ(eventsOf("Deep.Ping").size(), 1u);
    EXPECT_TRUE(eventsOf("Beside.Ping").empty());
    // An unknown message, or an object without a component to take it, gives zero and no failure.
    EXPECT_EQ(world().broadcast(*top, "NoSuchMessage"), 0);
    EXPECT_EQ(world().broadcast(*world().findPath("Top/Bare"), "Ping"), 0);
    // Send goes to one named component type on the object itself. It returns false both when the
    // component lacks the message and when the object lacks the component.
    EXPECT_TRUE(world().send(*world().findPath("Beside"), "Probe", "Ping"));
    EXPECT_FALSE(world().send(*world().findPath("Beside"), "Probe", "Pong"));
    EXPECT_FALSE(world().send(*world().findPath("Top/Bare"), "Probe", "Ping"));
    // Four from the broadcast and one from the successful send; the refused sends add nothing.
    EXPECT_EQ(Probe::total, 5);
}

TEST_F(Objects, PersistentObjectsSurviveSceneLoadsAndCanKeepASingleInstance) {
    // The same scene stands at both indices, so loading the second brings in another copy of each
    // object in it.
    SceneManager::get().setBuildList({"core/scenes/keeper.json", "core/scenes/keeper.json"});
    ASSERT_TRUE(SceneManager::get().loadNow(0));
    Object* keeper = world().findPath("Keeper");
    ASSERT_NE(keeper, nullptr);
    keeper->markPersistent();
    ObjRef keep(keeper);
    ObjRef plain(world().findPath("Plain"));
    // Unlike loadNow, this only asks for the load, and the frame below carries it out.
    SceneManager::get().loadScene(1);
    frames(1);
    EXPECT_EQ(SceneManager::get().activeIndex(), 1);
    EXPECT_TRUE(keep);
    EXPECT_TRUE(keep->persistent());
    EXPECT_FALSE(plain);
    // The scene brought a second Keeper: a single-instance class destroys the later copy.
    auto keepers = world().findAllWithTag("keeper");
    // The load does not merge objects of the same name or tag; choosing which one stays is left to
    // the code below.
    ASSERT_EQ(keepers.size(), 2u);
    // Destruction waits for the end of the frame, so the pointers in this list stay valid
    // throughout the loop.
    for (auto* k : keepers)
        if (k != keep.get()) world().destroy(*k);
    frames(1);
    EXPECT_EQ(world().findAllWithTag("keeper").size(), 1u);
    EXPECT_TRUE(keep);
}

TEST_F(Objects, MarkPersistentMovesAChildToTheRoot) {
    load(kTree);
    Object* c = world().findPath("A/B/C");
    c->transform().localPosition = {1, 2, 3};
    world().findPath("A/B")->transform().localPosition = {10, 0, 0};
    // The object leaves its parent but keeps its place in the world: B's offset (10, 0, 0) plus
    // C's own (1, 2, 3) gives (11, 2, 3).
    c->markPersistent();
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(world().findPath("C"), c);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->transform().position(), glm::vec3(11, 2, 3), 1e-5f)));
}

TEST_F(Objects, TemplatesAreCopiedAtAPositionAndRotation) {
    auto tmpl = Asset<Template>::byName("core/templates/marker.json");
    ASSERT_TRUE(tmpl) << tmpl.error();
    const glm::quat rot = quatFromEuler({0, 90, 0});
    Object* a = instantiate(tmpl.value(), {1, 2, 3}, rot);
    // The quaternion takes w first, so this is the identity and the copy is not turned.
    Object* b = instantiate(tmpl.value(), {-4, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a->transform().position(), glm::vec3(1, 2, 3), 1e-5f)));
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1e-3f);
    // The child's local offset (0, 0, 1) turns with its root.
    Object* tip = a->findChild("Tip");
    ASSERT_NE(tip, nullptr);
    // A turn of 90 degrees about y takes the offset (0, 0, 1) to (1, 0, 0); added to the root at
    // (1, 2, 3) it gives (2, 2, 3).
    EXPECT_TRUE(glm::all(glm::epsilonEqual(tip->transform().position(), glm::vec3(2, 2, 3), 1e-5f)));
    // Each copy's reference points into its own copy, not the first one.
    EXPECT_EQ(a->get<Probe>()->target.get(), tip);
    EXPECT_EQ(b->get<Probe>()->target.get(), b->findChild("Tip"));
    // Copies are awake at once.
    EXPECT_EQ(eventsOf("Marker.create").size(), 2u);
    EXPECT_EQ(eventsOf("Tip.create").size(), 2u);
}

TEST_F(Objects, ClassStaticsReturnToTheirInitialValuesOnReset) {
    Probe::total = 41;
    // Resets the statics alone; the full engine reset further down must have the same effect on
    // them.
    Registry::get().resetStatics();
    EXPECT_EQ(Probe::total, 0);
    Probe::total = 7;
    EXPECT_EQ(Engine::get().dump()["statics"]["Probe.total"], 7);
    Engine::get().reset();
    EXPECT_EQ(Probe::total, 0);
}

TEST_F(Objects, AThrowingHandlerIsLoggedAndTheFrameGoesOn) {
    // An exception that escaped the frame would leave the frames call and fail the test, so it has
    // to be caught around the handler.
    struct Thrower : Behaviour {
        void onUpdate() override { throw std::runtime_error("boom"); }
    };
    load(R"({"objects": [{"name": "After", "components": [{"type": "Probe", "fields": {"quiet": false}}]}]})");
    Object& t = world().create("Bad");
    t.add<Thrower>();
    // The component was added by hand after the load, so its object is woken explicitly before the
    // frame.
    world().awaken(t);
    frames(1);
    EXPECT_EQ(eventsOf("After.update").size(), 1u);
    bool logged = false;
    // The entry must be an error that gives both the object's name and the exception's text. The
    // whole log is searched, so its position does not matter.
    for (auto& l : log::captured())
        if (l.level == log::Level::Error && l.text.find("Bad") != std::string::npos &&
            l.text.find("boom") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace pf::test
