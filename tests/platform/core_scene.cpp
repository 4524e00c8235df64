// Scene files: creation order, includes with overrides, load errors and scene changes.
#include <gtest/gtest.h>

#include "core_probe.h"
#include "platform/core/Registry.h"
#include "platform/core/World.h"
#include "platform/time/Time.h"

namespace pf::test {
namespace {

// The base fixture empties the event list after the engine is set up, so a test may compare the
// whole list instead of searching it.
class Scenes : public ProbeWorld {};

TEST_F(Scenes, EveryCreateRunsBeforeAnyStartInFileOrderDepthFirst) {
    // ASSERT ends the test here if the load fails, since the event list would then say nothing
    // about order.
    ASSERT_TRUE(SceneManager::get().loadFile("core/scenes/order.json"));
    frames(1);
    // Sleeper is inactive: not created. Second carries two probes, both in component order.
    EXPECT_EQ(events(), (std::vector<std::string>{"First.create", "First.enable", "FirstChild.create",
                                                  "FirstChild.enable", "Second.create", "Second.enable",
                                                  "Second.create", "Second.enable", "First.start",
                                                  "FirstChild.start", "Second.start", "Second.start"}));
}

TEST_F(Scenes, LoadSceneIsCarriedOutAtTheStartOfTheNextFrame) {
    // The position in this list is the scene index used below: 0 is order.json and 1 is
    // keeper.json.
    SceneManager::get().setBuildList({"core/scenes/order.json", "core/scenes/keeper.json"});
    ASSERT_TRUE(SceneManager::get().loadNow(0));
    // sceneCount counts the entries of the build list, not the loaded scenes: one scene is loaded
    // here and the count is 2.
    EXPECT_EQ(SceneManager::get().sceneCount(), 2);
    EXPECT_EQ(SceneManager::get().activeIndex(), 0);
    frames(1);
    // loadScene only queues the change. Until the next frame begins, the active index stays 0 and
    // the old objects can still be found, so a handler that asks for a new scene can finish with
    // its world intact.
    SceneManager::get().loadScene(1);
    EXPECT_EQ(SceneManager::get().activeIndex(), 0);
    EXPECT_NE(world().findPath("First"), nullptr);
    // Dropping the events of the first scene leaves only those of the change itself, which the
    // exact comparison below depends on.
    events().clear();
    frames(1);
    EXPECT_EQ(SceneManager::get().activeIndex(), 1);
    EXPECT_EQ(SceneManager::get().activeFile(), "core/scenes/keeper.json");
    EXPECT_EQ(world().findPath("First"), nullptr);
    // The old scene's probes were disabled as they went, the new one created and started.
    EXPECT_EQ(events(), (std::vector<std::string>{"FirstChild.disable", "First.disable", "Second.disable",
                                                  "Second.disable", "Keeper.create", "Keeper.enable",
                                                  "Keeper.start"}));
    // A bad index is logged, not carried out.
    SceneManager::get().loadScene(7);
    // Index 7 is outside the two-entry list. The request is dropped inside the call, so nothing is
    // left pending for the next frame to trip over.
    EXPECT_FALSE(SceneManager::get().loadPending());
}

TEST_F(Scenes, IncludesAndTemplatesTakeOverrides) {
    Status s = SceneManager::get().loadFile("core/scenes/with_include.json");
    ASSERT_TRUE(s) << s.error();
    // An include keeps the template's own root, so its objects are found under "_Root". The object
    // template further down takes the name from the scene instead.
    Object* blast = world().findPath("_Root/blast");
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->transform().localPosition, glm::vec3(2, 0.5f, 0));
    auto* p = blast->get<Probe>();
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "template");  // fields not overridden keep the template's values
    // This compares pointers, not values: the reference inside the included template must lead to
    // the very probe that received the overrides, not to another copy of it.
    EXPECT_EQ(world().findPath("_Root/counter")->get<Probe>()->other.get(), p);
    Object* piece = world().findPath("piece");
    ASSERT_NE(piece, nullptr) << "an object template takes the name given in the scene";
    EXPECT_EQ(piece->transform().localPosition, glm::vec3(3, 0, 0));
    // An override can also reach a child of an object template, and the child's path then starts
    // with the new name, "piece".
    EXPECT_EQ(world().findPath("piece/Tip")->tag, "tipped");
    // A reference may cross the include border: "user" stands outside the included tree and points
    // into it.
    EXPECT_EQ(world().findPath("user")->get<Probe>()->target.get(), world().findPath("_Root/counter"));
}

TEST_F(Scenes, EveryFieldKindReadsFromTheScene) {
    // Sets each field kind once. "target" names G, which comes after F in the list, so references
    // can be settled only once the later objects are known. The color has three numbers and leaves
    // its alpha out.
    load(R"({"objects": [{"name": "F", "components": [{"type": "Probe", "fields": {
        "label": "x", "count": 3, "speed": 0.25, "flag": true, "offset": [1, 2, 3], "color": [0.5, 0.25, 0],
        "values": [4, 5], "prefab": "core/templates/marker.json", "target": "G", "other": null}}]},
      {"name": "G"}]})");
    auto* p = world().findPath("F")->get<Probe>();
    EXPECT_EQ(p->label, "x");
    EXPECT_EQ(p->count, 3);
    EXPECT_FLOAT_EQ(p->speed, 0.25f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->offset, glm::vec3(1, 2, 3));
    // Alpha falls back to 1 when the scene gives three numbers. The parts 0.5 and 0.25 are exact
    // in binary, so plain equality works here.
    EXPECT_EQ(p->color, Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(p->values, (std::vector<int>{4, 5}));
    ASSERT_TRUE(p->prefab);
    EXPECT_EQ(p->target.get(), world().findPath("G"));
    // A null in the scene is accepted as an empty reference. It is not an error, unlike a name
    // that matches no object.
    EXPECT_FALSE(p->other);
    // The dump writes back what was read, references as paths.
    auto fields = Engine::get().dump()["objects"][0]["components"][0]["fields"];
    // The dump gives the object's path again instead of an address, so the value has the same form
    // as in the scene that was read.
    EXPECT_EQ(fields["target"], "G");
    EXPECT_EQ(fields["prefab"], "core/templates/marker.json");
    EXPECT_EQ(fields["values"], nlohmann::json::parse("[4, 5]"));
    // An empty reference is dumped as an explicit null, matching the null it was read from.
    EXPECT_TRUE(fields["other"].is_null());
}

TEST_F(Scenes, LoadErrorsNameTheFileTheObjectAndTheField) {
    // Each case holds a short label for failure messages, the scene text, and the fragments that
    // must all occur somewhere in the error. The fragments may appear in any order.
    struct Case {
        const char* what;
        const char* doc;
        std::vector<const char*> mustSay;
    };
    // Positions in the messages count from 0, so the second object "b" is objects[1]. A child adds
    // its own step, as in objects[0] "a" / children[0] "k". The two line break cases hold the JSON
    // escape \n, which parsing turns into a real line break; the raw strings they expect contain a
    // backslash and an n, so the message has to escape the name again.
    const Case cases[] = {
        {"unknown component", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
         {"bad.json", "objects[0] \"a\"", "unknown component \"Nope\""}},
        {"unknown field",
         R"({"objects": [{"name": "a"}, {"name": "b", "components": [{"type": "Probe", "fields": {"radus": 1}}]}]})",
         {"bad.json", "objects[1] \"b\"", "Probe", "\"radus\" is not a field of Probe"}},
        {"wrong type", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "fields": {"count": "3"}}]}]})",
         {"objects[0] \"a\"", "field \"count\"", "expected an integer"}},
        {"wrong element type",
         R"({"objects": [{"name": "a", "components": [{"type": "Probe", "fields": {"values": [1, "x"]}}]}]})",
         {"field \"values\"", "[1]", "expected an integer"}},
        {"error in a child",
         R"({"objects": [{"name": "a", "children": [{"name": "k", "components": [{"type": "Probe", "fields": {"flag": 1}}]}]}]})",
         {"objects[0] \"a\" / children[0] \"k\"", "field \"flag\"", "expected true or false"}},
        {"missing template", R"({"objects": [{"name": "a", "template": "core/templates/none.json"}]})",
         {"objects[0] \"a\"", "template \"core/templates/none.json\" not found"}},
        {"missing include", R"({"include": [{"template": "nowhere.json"}]})",
         {"include[0]", "template \"nowhere.json\" not found"}},
        {"override of an object the template lacks",
         R"({"include": [{"template": "core/templates/furniture.json", "overrides": {"_Root/nobody": {"tag": "x"}}}]})",
         {"include[0]", "no object \"_Root/nobody\""}},
        {"dangling reference",
         R"({"objects": [{"name": "a", "components": [{"type": "Probe", "fields": {"target": "ghost"}}]}]})",
         {"objects[0] \"a\"", "field \"target\"", "no object \"ghost\""}},
        {"dangling reference holding a line break",
         R"({"objects": [{"name": "a", "components": [{"type": "Probe", "fields": {"target": "gh\nost"}}]}]})",
         {"field \"target\"", R"(no object "gh\nost")"}},
        {"override path holding a line break",
         R"({"include": [{"template": "core/templates/furniture.json", "overrides": {"_Root/no\nbody": {"tag": "x"}}}]})",
         {"include[0]", R"(no object "_Root/no\nbody")"}},
        {"reference to an object without the component",
         R"({"objects": [{"name": "a", "components": [{"type": "Probe", "fields": {"other": "b"}}]}, {"name": "b"}]})",
         {"field \"other\"", "\"b\" has no component"}},
        {"bad vector", R"({"objects": [{"name": "a", "position": [1, 2]}]})",
         {"objects[0] \"a\"", "\"position\"", "expected an array of 3 numbers"}},
        {"unknown object key", R"({"objects": [{"name": "a", "colour": 1}]})", {"unknown key \"colour\""}},
        {"layer out of range", R"({"objects": [{"name": "a", "layer": 40}]})", {"\"layer\"", "from 0 to 31"}},
        {"objects not an array", R"({"objects": {}})", {"\"objects\": expected an array"}},
        {"not an object at all", R"([1, 2])", {"bad.json", "expected an object"}},
    };
    for (const auto& c : cases) {
        // Counted anew for each case, so that objects left behind by one case are not blamed on
        // the next.
        const std::size_t before = world().objectCount();
        // "bad.json" is only the name to use in messages. The scene is parsed from the text above
        // and no such file is read.
        auto made = buildObjects(nlohmann::json::parse(c.doc), "bad.json");
        // ASSERT and not EXPECT, because the lines below read the error, and a build that
        // succeeded has none to read.
        ASSERT_FALSE(made.ok()) << c.what;
        for (const char* part : c.mustSay) EXPECT_NE(made.error().find(part), std::string::npos)
            << c.what << ": \"" << part << "\" missing from: " << made.error();
        // Messages stay on one line even when a name taken from the scene contains a line break.
        EXPECT_EQ(made.error().find('\n'), std::string::npos) << c.what;
        // A failed load leaves nothing behind.
        EXPECT_EQ(world().objectCount(), before) << c.what;
    }
}

TEST_F(Scenes, UnreadableFilesAreReportedWithTheirName) {
    const std::string dir = tempDir();
    // The text stops after 13 characters, inside the array. The error expected below gives column
    // 14, the place just past the end where the parser still wanted input.
    writeFile(dir + "/broken.json", "{\"objects\": [");
    writeFile(dir + "/build.json", "{\"scenes\": []}");
    // From here on content names are looked up in the temporary folder, so "broken.json" and the
    // build list are the ones written above.
    content::setRoots({dir});
    Status s = SceneManager::get().loadFile("broken.json");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("broken.json: column 14: not valid JSON"), std::string::npos) << s.error();
    s = SceneManager::get().loadFile("absent.json");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("absent.json"), std::string::npos);
    // The build.json here is valid JSON with an empty scene list. That is refused as well, since
    // there would be no scene to start with.
    s = SceneManager::get().loadBuildList();
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("at least one scene"), std::string::npos) << s.error();
    // A path that climbs out of the content roots resolves to an empty string, whether or not the
    // file exists on the machine.
    EXPECT_TRUE(content::resolve("../etc/passwd").empty());
}

// Each scene's par is read beside it; a build list without "par" has none, and so does a second
// read that drops it (a list read before must not leave its pars behind).
TEST_F(Scenes, BuildListParsBelongToTheirScenes) {
    const std::string dir = tempDir();
    writeFile(dir + "/a.json", R"({"objects": []})");
    writeFile(dir + "/b.json", R"({"objects": []})");
    content::setRoots({dir});
    auto& scenes = SceneManager::get();
    writeFile(dir + "/build.json", R"({"scenes": ["a.json", "b.json"], "par": [3, 1]})");
    ASSERT_TRUE(scenes.loadBuildList().ok());
    // Pars go by scene index. Index 2 is past the end and -1 lies before the start; both give 0,
    // the same answer as a scene without a par.
    EXPECT_EQ(scenes.par(0), 3);
    EXPECT_EQ(scenes.par(1), 1);
    EXPECT_EQ(scenes.par(2), 0);
    EXPECT_EQ(scenes.par(-1), 0);
    // The second list drops "par" and also swaps the scenes. Both indices must now give 0; a
    // leftover 3 or 1 would mean the old pars survived the new read.
    writeFile(dir + "/build.json", R"({"scenes": ["b.json", "a.json"]})");
    ASSERT_TRUE(scenes.loadBuildList().ok());
    EXPECT_EQ(scenes.par(0), 0);
    EXPECT_EQ(scenes.par(1), 0);
}

// Include trees that loop or grow without end are one short error naming the scene and the
// template that repeats, never a recursion, a hang or a line as long as the chain.
TEST_F(Scenes, IncludeCyclesAndRunawayIncludesAreShortErrors) {
    const std::string dir = tempDir();
    // The shortest loop: the scene includes itself as a template, and that template includes
    // itself again.
    writeFile(dir + "/loop.json", R"({"include": [{"template": "loop.json"}], "objects": []})");
    // A loop of three files. Loading a.json as the scene goes on to the templates b, c, a and then
    // b again. The scene file itself does not count as a template on the way, so the first repeat
    // is b, reached through a, and the expected message names them in that order.
    writeFile(dir + "/a.json", R"({"include": [{"template": "b.json"}], "objects": []})");
    writeFile(dir + "/b.json", R"({"include": [{"template": "c.json"}], "objects": []})");
    writeFile(dir + "/c.json", R"({"include": [{"template": "a.json"}], "objects": []})");
    // The template of a single object passes through the same cycle check as an include.
    writeFile(dir + "/self_object.json", R"({"objects": [{"name": "x", "template": "self_object.json"}]})");
    // Each level includes the next twice: 2^30 copies.
    for (int i = 0; i < 30; ++i)
        writeFile(dir + "/e" + std::to_string(i) + ".json",
                  R"({"include": [{"template": "e)" + std::to_string(i + 1) + R"(.json"}, {"template": "e)" +
                      std::to_string(i + 1) + R"(.json"}], "objects": []})");
    // Ends the chain with one object. No file repeats along any path from e0 to e30, so the cycle
    // check finds nothing and the limit on the number of objects has to stop the load. After 16
    // doublings there would already be 65536 copies, more than the 50000 allowed.
    writeFile(dir + "/e30.json", R"({"objects": [{"name": "leaf"}]})");
    content::setRoots({dir});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"loop.json", {"loop.json: include cycle: \"loop.json\" includes itself"}},
        {"a.json", {"a.json: include cycle: \"b.json\" includes itself through \"a.json\""}},
        {"self_object.json", {"self_object.json: include cycle: \"self_object.json\""}},
        {"e0.json", {"e0.json: the scene expands to more than 50000 objects"}},
    };
    // Taken once for all cases: each failed load has to bring the world back to this same count.
    const std::size_t before = world().objectCount();
    for (const auto& [file, mustSay] : cases) {
        Status s = SceneManager::get().loadFile(file);
        ASSERT_FALSE(s) << file;
        for (const auto& part : mustSay) EXPECT_NE(s.error().find(part), std::string::npos) << s.error();
        // The bound on length keeps a message from listing the whole chain of includes; it names
        // the repeating template and one step at most.
        EXPECT_LT(s.error().size(), 200u) << s.error();
        EXPECT_EQ(world().objectCount(), before) << file;
    }
}

}  // namespace
}  // namespace pf::test
