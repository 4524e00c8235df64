#include "app/Lint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "app/InstallPaths.h"
#include "app/Solver.h"
#include "game/board/BoardView.h"
#include "game/blast/js_customimpulse.h"
#include "game/localisation/TextKeys.h"
#include "game/localisation/TextResolver.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"

#ifndef PF_VERSION
#define PF_VERSION "1.26"
#endif

namespace pf::app {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Metres a body may drift at start. A piece standing on the board still rocks a few millimetres
// while Bullet builds up its contact (up to 4.4 mm in the shipped levels), and one on a death-zone
// field sinks for one step (3.9 mm) before the zone holds it; a centimetre tells those apart from
// a piece that falls, slides or is pushed.
constexpr float kRestTolerance = 0.01f;
constexpr double kRestSeconds = 2.0;         // game time watched without input
constexpr float kOverlapTolerance = 0.001f;  // metres of interpenetration taken as touching
constexpr float kFrame = 1.0f / 60.0f;

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {720, 1280}};

// Problems of one scene, printed as they come.
class Report {
public:
    explicit Report(std::string scene) : scene_(std::move(scene)) {}
    void add(const std::string& object, const std::string& what) {
        std::printf("%s: %s: %s\n", scene_.c_str(), object.c_str(), what.c_str());
        ++count_;
    }
    int count() const { return count_; }

private:
    std::string scene_;
    int count_ = 0;
};

std::string metres(float m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f m", static_cast<double>(m));
    return buf;
}

// The game's own set-up for one headless session of the scene: the content and the generated
// assets, settings in memory with both tutorials seen, English texts so the GUI is measured
// the same on every machine.
Status startScene(const std::string& contentDir, int scene, Size size) {
    const std::string assetsDir = defaultContentPaths().assets;
    Engine& engine = Engine::get();
    engine.reset();
    content::setRoots({contentDir, assetsDir});
    auto& scenes = SceneManager::get();
    if (Status s = scenes.loadBuildList(); !s) return s;
    Settings::get().openMemory();
    Settings::get().setString("T1", " ");
    Settings::get().setString("T2", " ");
    EngineConfig cfg;
    cfg.headless = true;
    cfg.contentDir = contentDir;
    cfg.assetsDir = assetsDir;
    cfg.width = size.width;
    cfg.height = size.height;
    cfg.seed = 1;
    cfg.language = "English";
    cfg.version = PF_VERSION;
    engine.init(cfg);
    if (!engine.initError().empty()) return Error{engine.initError()};
    if (Status s = scenes.loadNow(scene); !s) return s;
    if (!engine.lastLoadError().empty()) return Error{engine.lastLoadError()};
    return {};
}

void runFor(double seconds) {
    while (time().time < seconds - 1e-9) Engine::get().frame(kFrame);
}

void checkOverlaps(Report& report) {
    for (const auto& o : physics::overlaps(kOverlapTolerance))
        report.add(o.a->object().path(), "overlaps " + o.b->object().path() + " by " + metres(o.depth) + " at start");
}

// A striker has kicked its body: from then on the level moves on purpose.
bool aStrikerLaunched(const std::vector<Ref<js_customimpulse>>& strikers) {
    for (const auto& s : strikers)
        if (js_customimpulse* c = s.get(); !c || !c->launchPending()) return true;
    return false;
}

// Watches every moving body of the scene for the first seconds of game time, or until the first
// striker launches (a kick at the start launches at once).
void checkRest(Report& report) {
    struct Watched {
        Ref<RigidBody> body;
        std::string name;
        glm::vec3 start;
        float moved = 0.0f;
        bool gone = false;
    };
    std::vector<Watched> watched;
    for (RigidBody* b : world().findAll<RigidBody>())
        if (b->enabled() && !b->isKinematic && b->mass > 0.0f)
            watched.push_back({Ref<RigidBody>(b), b->object().path(), b->object().transform().position()});
    std::vector<Ref<js_customimpulse>> strikers;
    for (js_customimpulse* c : world().findAll<js_customimpulse>())
        if (c->enabled() && c->object().activeInHierarchy()) strikers.push_back(Ref<js_customimpulse>(c));
    while (time().time < kRestSeconds - 1e-9) {
        Engine::get().frame(kFrame);
        if (aStrikerLaunched(strikers)) break;
        for (auto& w : watched) {
            if (RigidBody* b = w.body.get(); b && !b->object().destroying())
                w.moved = std::max(w.moved, glm::length(b->object().transform().position() - w.start));
            else
                w.gone = true;
        }
    }
    for (auto& w : watched) {
        if (w.gone)
            report.add(w.name, "left play in the first 2 s without input");
        else if (w.moved > kRestTolerance)
            report.add(w.name, "moved " + metres(w.moved) + " in the first 2 s without input");
    }
}

// A GUI widget that puts something on the screen: text, a background colour or an image.
bool visible(const Gui::DrawItem& item) {
    return !item.text.empty() || item.style.normal.backgroundColor.a > 0.0f || !item.style.normal.background.empty();
}

// Every board wholly in view and clear of the GUI.
void checkBoards(Report& report, Size size) {
    const std::string at = " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
    bool any = false;
    const bool camera = board::eachBoardOnScreen(size.width, size.height, [&](const std::string& path, const board::ScreenBox& b) {
        any = true;
        if (!b.wholly) report.add(path, "not wholly in view" + at);
        const Rect& box = b.rect;
        for (const auto& item : gui().drawList()) {
            if (!visible(item)) continue;
            const Rect& r = item.rect;
            if (r.overlaps(box))
                report.add(path, "covered by the GUI " + item.kind + " \"" + item.text + "\"" + at);
        }
    });
    if (!camera) {
        report.add("(scene)", "no camera" + at);
        return;
    }
    if (!any) report.add(board::kBoardName, "no board" + at);
}

// Scene and template documents the scene reaches: its includes, object templates and the
// templates its components instantiate (any string that names such a document).
void gatherDocuments(const std::string& name, std::map<std::string, json>& docs) {
    if (docs.count(name)) return;
    const std::string path = content::resolve(name);
    if (path.empty()) return;
    auto doc = content::readJson(path);
    if (!doc || !doc.value().is_object() || !(doc.value().contains("objects") || doc.value().contains("include")))
        return;
    docs[name] = doc.value();
    std::vector<const json*> stack{&docs[name]};
    std::vector<std::string> refs;
    while (!stack.empty()) {
        const json* j = stack.back();
        stack.pop_back();
        if (j->is_string()) {
            const auto& s = j->get_ref<const std::string&>();
            if (s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0) refs.push_back(s);
        } else if (j->is_structured()) {
            for (const auto& v : *j) stack.push_back(&v);
        }
    }
    for (auto& r : refs) gatherDocuments(r, docs);
}

std::vector<std::string> componentTypes(const json& j) {
    std::vector<std::string> out;
    if (j.is_object() && j.contains("type") && j["type"].is_string() && !j.contains("template"))
        out.push_back(j["type"].get<std::string>());
    if (j.is_structured())
        for (const auto& v : j)
            for (auto& t : componentTypes(v)) out.push_back(t);
    return out;
}

using Dictionaries = std::map<std::string, std::map<std::string, std::string>>;

Dictionaries shippedDictionaries(const std::string& contentDir) {
    Dictionaries out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(contentDir) / "text", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (auto text = content::readText(e.path().string()))
            out[e.path().filename().string()] = TextResolver::ParseDictionary(text.value());
    }
    return out;
}

void checkTexts(Report& report, const std::string& sceneFile, const Dictionaries& dictionaries) {
    std::map<std::string, json> docs;
    gatherDocuments(sceneFile, docs);
    // Each key once per object and document, in a stable order.
    std::set<std::pair<std::string, std::string>> uses;
    for (const auto& [name, doc] : docs) {
        const std::string in = name == sceneFile ? "" : " (" + name + ")";
        for (auto& u : localisation::documentTextKeys(doc)) uses.insert({(u.object.empty() ? name : u.object) + in, u.key});
        for (auto& type : componentTypes(doc))
            for (auto& key : localisation::componentTextKeys(type)) uses.insert({type + in, key});
    }
    for (const auto& [object, key] : uses)
        for (const auto& [file, dict] : dictionaries)
            if (!dict.count(key)) report.add(object, "text \"" + key + "\" is missing from text/" + file);
}

void checkPar(Report& report, int scene, const std::string& contentDir) {
    SolveOptions options;
    options.scene = scene;
    options.contentDir = contentDir;
    options.robustness = false;
    options.firstOnly = true;  // one win proves the bombs enough
    const SolveResult r = solveScene(options);
    if (!r.ok)
        report.add("uiBombs", "the solver could not run: " + r.error);
    else if (!r.par)
        report.add("uiBombs", "no win within its " + std::to_string(r.bombs) + " bombs");
}

int lintScene(int scene, const std::string& contentDir, const std::string& sceneFile,
              const Dictionaries& dictionaries, bool withPar) {
    Report report(sceneFile);
    for (const Size& size : kSizes) {
        if (Status s = startScene(contentDir, scene, size); !s) {
            report.add("(scene)", "cannot be set up: " + s.error());
            Engine::get().shutdown();
            return report.count();
        }
        // Physics is the same in either shape; the first session checks it.
        if (&size == &kSizes[0]) {
            checkOverlaps(report);
            checkRest(report);
        } else {
            runFor(kRestSeconds);
        }
        checkBoards(report, size);
        Engine::get().shutdown();
    }
    checkTexts(report, sceneFile, dictionaries);
    if (withPar) checkPar(report, scene, contentDir);
    return report.count();
}

}  // namespace

int lintMain(int scene, const std::string& contentDirIn, bool withPar) {
    const ContentPaths defaults = defaultContentPaths();
    const std::string contentDir = contentDirIn.empty() ? defaults.content : contentDirIn;
    log::setQuiet(true);
    Engine::get().reset();
    content::setRoots({contentDir, defaults.assets});
    auto& scenes = SceneManager::get();
    int problems = 0;
    if (Status s = scenes.loadBuildList(); !s) {
        std::printf("%s\n", s.error().c_str());
        problems = 1;
    } else if (scene >= scenes.sceneCount()) {
        std::printf("scene %d: the build list has %d scenes\n", scene, scenes.sceneCount());
        problems = 1;
    } else {
        const std::vector<std::string> files = scenes.scenes();
        const Dictionaries dictionaries = shippedDictionaries(contentDir);
        for (int i = 0; i < static_cast<int>(files.size()); ++i)
            if (scene < 0 || i == scene)
                problems += lintScene(i, contentDir, files[static_cast<std::size_t>(i)], dictionaries, withPar);
    }
    Engine::get().reset();
    log::setQuiet(false);
    std::fflush(stdout);
    return problems > 0 ? 1 : 0;
}

}  // namespace pf::app
