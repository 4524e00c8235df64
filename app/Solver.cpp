#include "app/Solver.h"

#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/Driver.h"
#include "app/InstallPaths.h"
#include "app/Lint.h"
#include "game/blast/js_Click.h"
#include "game/blast/js_customimpulse.h"
#include "game/outcome/js_uiBomb.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/Script.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"

namespace pf::app {

using nlohmann::json;

namespace {

// The game's own frame length: a solution replays frame for frame in `piecefall`.
constexpr float kDt = 1.0f / 60.0f;
// Frames a level that never falls asleep must stay slow before a shot, and the longest wait for
// rest or a verdict.
constexpr int kRestFrames = 300;
constexpr int kMaxWaitFrames = 60 * 40;
// After a victory, a white piece may still reach a shredder: watch this long before counting it.
constexpr int kAfterWinFrames = 120;
constexpr int kGrid = 12;  // grid points searched: -kGrid..kGrid in x and z

enum class Outcome { Won, Lost, Ready, Stuck };

js_uiBomb* counter() {
    Object* o = world().find("uiBombs");
    return o ? o->get<js_uiBomb>() : nullptr;
}

// ---- the level in this process ----

Status setUp(const SolveOptions& o) {
    EngineConfig cfg;
    cfg.headless = true;
    const ContentPaths defaults = defaultContentPaths();
    cfg.contentDir = o.contentDir.empty() ? defaults.content : o.contentDir;
    cfg.assetsDir = defaults.assets;
    cfg.language = "English";
    Engine& engine = Engine::get();
    engine.reset();
    log::setQuiet(true);
    content::setRoots({cfg.contentDir, cfg.assetsDir});
    registerCoreActions();
    auto& scenes = SceneManager::get();
    if (Status s = scenes.loadBuildList(); !s) return s;
    if (o.scene < 0 || o.scene >= scenes.sceneCount())
        return Error{"--scene " + std::to_string(o.scene) + ": the build list has " +
                     std::to_string(scenes.sceneCount()) + " scenes"};
    // As the level tests play: the tutorials have been seen.
    Settings::get().openMemory();
    Settings::get().setString("T1", " ");
    Settings::get().setString("T2", " ");
    engine.init(cfg);
    if (!engine.initError().empty()) return Error{engine.initError()};
    return scenes.loadNow(o.scene);
}

// Script lines due before a frame, as the driver applies them.
struct Pending {
    long frame;
    std::string kind;
    json value;
};
std::vector<Pending>& pending() {
    static std::vector<Pending> p;
    return p;
}

void step() {
    const long f = static_cast<long>(time().frame);
    auto& p = pending();
    for (auto it = p.begin(); it != p.end();) {
        if (it->frame > f) {
            ++it;
            continue;
        }
        if (const auto* h = ScriptActions::get().find(it->kind)) h->apply(it->value);
        it = p.erase(it);
    }
    Engine::get().frame(kDt);
}

// How still the level is: 2 when every body sleeps (the physics no longer changes anything,
// however long one waits), 1 when every body is slower than the judge's limit, else 0; and 0
// while a striker still waits to launch: the player has something left to wait for.
int stillness() {
    for (js_customimpulse* striker : world().findAll<js_customimpulse>())
        if (striker->launchPending()) return 0;
    int still = 2;
    for (RigidBody* b : world().findAll<RigidBody>()) {
        if (b->isKinematic || b->mass <= 0.0f || b->isSleeping()) continue;
        const glm::vec3 v = b->velocity();
        if (glm::dot(v, v) > 0.01f) return 0;
        still = 1;
    }
    return still;
}

// Plays on until the level is decided or rests with a shot to take.
Outcome advance() {
    int rest = 0;
    for (int i = 0; i < kMaxWaitFrames; ++i) {
        step();
        js_uiBomb* b = counter();
        if (!b) return Outcome::Stuck;
        if (!b->sw_CallLoss) return Outcome::Lost;
        if (!b->sw_CallWin) {
            for (int k = 0; k < kAfterWinFrames; ++k) step();
            return counter() && counter()->sw_CallLoss ? Outcome::Won : Outcome::Lost;
        }
        js_Click* c = js_Click::instance.get();
        const bool ready = c && c->sw_InputAllowed && b->lockerWinCheck && b->bombAmmount > 0 && pending().empty();
        // Shots go off once everything sleeps: a shot into a body that is merely slow gives
        // another result a moment later. A body that never sleeps is waited for a while.
        const int still = ready ? stillness() : 0;
        rest = still > 0 ? rest + 1 : 0;
        if (still == 2 || rest >= kRestFrames) return Outcome::Ready;
    }
    return Outcome::Stuck;
}

glm::vec3 snapped(const glm::vec3& p) { return {std::nearbyint(p.x), 0.52f, std::nearbyint(p.z)}; }

// Where to aim so that the press lands on the board and snaps to (x, z): the point itself, or
// a point beside it when a piece hides it from the camera.
std::optional<glm::vec2> aimFor(int x, int z) {
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    static const float kOffsets[] = {0.0f, 0.3f, -0.3f, 0.45f, -0.45f};
    for (float dx : kOffsets)
        for (float dz : kOffsets) {
            const glm::vec3 w(static_cast<float>(x) + dx, 0.0f, static_cast<float>(z) + dz);
            const glm::vec3 s = cam->worldToScreenPoint(w);
            if (s.z <= 0.0f) continue;
            physics::RaycastHit hit;
            if (!physics::raycast(cam->screenPointToRay({s.x, s.y}), hit) || !hit.collider) continue;
            if (hit.collider->object().name() != "bBoard_phys") continue;
            const glm::vec3 g = snapped(hit.point);
            if (g.x == static_cast<float>(x) && g.z == static_cast<float>(z)) return glm::vec2(w.x, w.z);
        }
    return std::nullopt;
}

// A blast there moves a body: a shot whose blast reaches none leaves the state as it was but
// for a bomb, so it never helps.
bool reachesABody(int x, int z) {
    const float radius = js_Click::instance ? js_Click::instance->radius : 2.0f;
    for (Collider* c : physics::overlapSphere({static_cast<float>(x), 0.52f, static_cast<float>(z)}, radius))
        if (RigidBody* b = c->object().get<RigidBody>(); b && !b->isKinematic && b->mass > 0.0f) return true;
    return false;
}

std::vector<Shot> candidates() {
    std::vector<Shot> out;
    for (int x = -kGrid; x <= kGrid; ++x)
        for (int z = -kGrid; z <= kGrid; ++z) {
            if (!reachesABody(x, z)) continue;
            if (auto aim = aimFor(x, z)) out.push_back({x, z, aim->x, aim->y, 0});
        }
    return out;
}

// Takes the shot now (press in the next frame, release two frames later), then plays on.
Outcome shoot(Shot& s) {
    const long f = static_cast<long>(time().frame);
    s.frame = f;
    pending().push_back({f, "pointer", json{{"world", {s.aimX, 0.0f, s.aimZ}}}});
    pending().push_back({f, "down", "Fire1"});
    pending().push_back({f + 2, "up", "Fire1"});
    const int before = counter() ? counter()->bombAmmount : 0;
    const Outcome o = advance();
    // The blast went elsewhere or not at all (the aim moved under the press): not this shot.
    if (o == Outcome::Ready && counter() && counter()->bombAmmount == before) return Outcome::Stuck;
    return o;
}

// The state at rest, for finding equivalent states: every body's exact place (bodies asleep do
// not move, so an untouched one keeps its bits), the counts and the bombs left.
std::uint64_t restHash() {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    };
    for (RigidBody* b : world().findAll<RigidBody>()) {
        const glm::vec3 p = b->object().transform().position();
        const glm::quat q = b->object().transform().rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
    }
    const int counts[] = {js_uiBomb::checkers_black_ammount, js_uiBomb::checkers_white_ammount,
                          counter() ? counter()->bombAmmount : -1};
    mix(counts, sizeof counts);
    return h ? h : 1;
}

// ---- processes ----

// Shared by every process of the search: the job slots and the states already searched.
struct Shared {
    sem_t slots;
    int stopAtFirst;  // set: once a win is found, the remaining shots of that depth are skipped
    int found;
    static constexpr std::size_t kStates = 1 << 20;
    std::uint64_t states[kStates];
};
Shared* shared = nullptr;

// True when this state (at this depth) is new to the whole search.
bool firstVisit(std::uint64_t h) {
    std::size_t i = h & (Shared::kStates - 1);
    for (std::size_t n = 0; n < Shared::kStates; ++n, i = (i + 1) & (Shared::kStates - 1)) {
        std::uint64_t expected = 0;
        if (__atomic_compare_exchange_n(&shared->states[i], &expected, h, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            return true;
        if (expected == h) return false;
    }
    return true;  // full: search again rather than lose a branch
}

// A process holds a job slot while it simulates; a parent waiting for its children holds none.
bool slotHeld = false;
void acquire() {
    while (sem_wait(&shared->slots) != 0 && errno == EINTR) {
    }
}
void release() {
    if (!slotHeld) return;
    slotHeld = false;
    sem_post(&shared->slots);
}

// What became of each sequence tried: it won, it ended without a win (lost, stuck, or rested
// with no bomb left to search), it rested and was searched further, or it rested in a state
// another branch searched (pruned).
enum : char { kWon = 'W', kNoWin = 'L', kRested = 'R', kPruned = 'P' };
using Points = std::vector<int>;  // x0, z0, x1, z1, ...

// What a branch reports: sequences tried, how many of them won, the winning ones, and the end
// of every sequence tried (for the margins).
struct Report {
    long long searched = 0;
    long long won = 0;
    std::vector<std::vector<Shot>> wins;
    std::vector<std::pair<Points, char>> tried;
    // The state each rested or pruned sequence reached, so that a pruned one can take on the
    // continuations of the equivalent one that was searched.
    std::vector<std::pair<Points, std::uint64_t>> states;
};

std::string encode(const Report& r) {
    json tried = json::array();
    for (auto& [points, end] : r.tried) tried.push_back({points, std::string(1, end)});
    json states = json::array();
    for (auto& [points, h] : r.states) states.push_back({points, h});
    json j = {{"searched", r.searched}, {"won", r.won}, {"wins", json::array()}, {"tried", tried}, {"states", states}};
    for (auto& seq : r.wins) {
        json s = json::array();
        for (auto& shot : seq) s.push_back({shot.x, shot.z, shot.aimX, shot.aimZ, shot.frame});
        j["wins"].push_back(s);
    }
    return j.dump();
}

Report decode(const std::string& text) {
    Report r;
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return r;
    r.searched = j["searched"].get<long long>();
    r.won = j["won"].get<long long>();
    for (auto& t : j["tried"]) r.tried.push_back({t[0].get<Points>(), t[1].get<std::string>()[0]});
    for (auto& t : j["states"]) r.states.push_back({t[0].get<Points>(), t[1].get<std::uint64_t>()});
    for (auto& s : j["wins"]) {
        std::vector<Shot> seq;
        for (auto& v : s) seq.push_back({v[0].get<int>(), v[1].get<int>(), v[2].get<float>(), v[3].get<float>(), v[4].get<long>()});
        r.wins.push_back(seq);
    }
    return r;
}

// Runs fn in a child process that holds a job slot while it works; the parent keeps running.
struct Child {
    pid_t pid = -1;
    int fd = -1;
};

// The child starts with a slot taken for it; it gives the slot back when its simulating is
// done (fn may do so earlier, before it searches deeper).
Child spawn(const std::function<Report()>& fn) {
    acquire();
    Child c;
    c.fd = memfd_create("piecefall-solve", 0);
    c.pid = c.fd < 0 ? -1 : fork();
    if (c.pid == 0) {
        slotHeld = true;
        Report r = fn();
        release();
        const std::string text = encode(r);
        std::size_t at = 0;
        while (at < text.size()) {
            ssize_t n = ::write(c.fd, text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    if (c.pid < 0) {
        sem_post(&shared->slots);
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
    }
    return c;
}

Report collect(Child& c) {
    if (c.pid < 0) return {};
    int status = 0;
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string text;
    char buf[65536];
    ssize_t n;
    lseek(c.fd, 0, SEEK_SET);
    while ((n = ::read(c.fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(c.fd);
    return decode(text);
}

// Every sequence of up to `depth` shots from this state at rest (this process's level).
void add(Report& total, const Report& r) {
    total.searched += r.searched;
    total.won += r.won;
    for (auto& w : r.wins) total.wins.push_back(w);
    for (auto& t : r.tried) total.tried.push_back(t);
    for (auto& t : r.states) total.states.push_back(t);
}

// Children still running; the oldest is collected once there are enough of them, so that a
// wide board never holds hundreds of processes and files open at once.
struct Brood {
    std::vector<Child> children;
    Report total;
    void add(Child c) {
        children.push_back(c);
        if (children.size() > 32) {
            pf::app::add(total, collect(children.front()));
            children.erase(children.begin());
        }
    }
    Report finish() {
        for (Child& c : children) pf::app::add(total, collect(c));
        children.clear();
        return total;
    }
};

Report explore(int depth) {
    Brood brood;
    for (Shot s : candidates()) {
        brood.add(spawn([s, depth]() mutable {
            Report r;
            if (shared->stopAtFirst && __atomic_load_n(&shared->found, __ATOMIC_SEQ_CST)) return r;
            r.searched = 1;
            const Outcome o = shoot(s);
            if (o == Outcome::Won) __atomic_store_n(&shared->found, 1, __ATOMIC_SEQ_CST);
            release();  // the slot was for this shot; deeper shots take their own
            char end = o == Outcome::Won ? kWon : kNoWin;
            if (o == Outcome::Won) {
                r.won = 1;
                r.wins.push_back({s});
            } else if (o == Outcome::Ready && depth > 1) {
                end = kPruned;
                const std::uint64_t state = restHash() ^ static_cast<std::uint64_t>(depth);
                r.states.push_back({{s.x, s.z}, state});
                if (firstVisit(state)) {
                    end = kRested;
                    Report sub = explore(depth - 1);
                    r.searched += sub.searched;
                    r.won += sub.won;
                    for (auto& seq : sub.wins) {
                        seq.insert(seq.begin(), s);
                        r.wins.push_back(seq);
                    }
                    for (auto& [points, e] : sub.tried) {
                        points.insert(points.begin(), {s.x, s.z});
                        r.tried.push_back({points, e});
                    }
                    for (auto& [points, h] : sub.states) {
                        points.insert(points.begin(), {s.x, s.z});
                        r.states.push_back({points, h});
                    }
                }
            }
            r.tried.push_back({{s.x, s.z}, end});
            return r;
        }));
    }
    return brood.finish();
}

// Plays a whole sequence from this state at rest; true when it wins. Each shot aims afresh at
// its grid point, since the pieces may lie elsewhere than in the searched line.
bool wins(std::vector<Shot> seq) {
    for (std::size_t i = 0; i < seq.size(); ++i) {
        if (!reachesABody(seq[i].x, seq[i].z)) return false;
        auto aim = aimFor(seq[i].x, seq[i].z);
        if (!aim) return false;
        seq[i].aimX = aim->x;
        seq[i].aimZ = aim->y;
        const Outcome o = shoot(seq[i]);
        if (o == Outcome::Won) return i + 1 == seq.size();
        if (o != Outcome::Ready) return false;
    }
    return false;
}

using Ends = std::map<Points, char>;

bool startsWith(const Points& seq, const Points& prefix) {
    return seq.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), seq.begin());
}

// A pruned sequence reached a state that another one searched: it has the same continuations.
// Longer ones first, so that a searched sequence has taken on its own pruned ones before a
// shorter pruned one copies it. Makes the count of winning sequences and the margins exact and
// independent of which branch reached a state first.
void inheritPruned(Report& r) {
    std::map<std::uint64_t, Points> searched;
    for (auto& [points, end] : r.tried)
        if (end == kRested)
            for (auto& [p, h] : r.states)
                if (p == points) searched.emplace(h, points);
    std::vector<std::pair<Points, std::uint64_t>> pruned;
    for (auto& [points, end] : r.tried)
        if (end == kPruned)
            for (auto& [p, h] : r.states)
                if (p == points) pruned.push_back({points, h});
    std::sort(pruned.begin(), pruned.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (auto& [prefix, h] : pruned) {
        auto it = searched.find(h);
        if (it == searched.end()) continue;
        const Points& twin = it->second;
        const std::size_t shots = prefix.size() / 2;
        std::vector<std::vector<Shot>> wins;
        for (auto& w : r.wins) {
            Points wp;
            for (auto& s : w) wp.insert(wp.end(), {s.x, s.z});
            if (!startsWith(wp, twin) || w.size() == shots) continue;
            std::vector<Shot> copy(w.begin() + static_cast<long>(shots), w.end());
            std::vector<Shot> head;
            for (std::size_t i = 0; i < shots; ++i) head.push_back({prefix[2 * i], prefix[2 * i + 1], 0, 0, 0});
            // The frames and aims of the head come from the searched twin's line only where they
            // are the same shots; a pruned head's own aims are not known here, so it is not a
            // replay candidate (the best sequence is always a searched one).
            copy.insert(copy.begin(), head.begin(), head.end());
            wins.push_back(copy);
        }
        std::vector<std::pair<Points, char>> ends;
        for (auto& [points, end] : r.tried)
            if (startsWith(points, twin) && points.size() > twin.size()) {
                Points p = prefix;
                p.insert(p.end(), points.begin() + static_cast<long>(twin.size()), points.end());
                ends.push_back({p, end});
            }
        r.won += static_cast<long long>(wins.size());
        for (auto& w : wins) r.wins.push_back(w);
        for (auto& e : ends) r.tried.push_back(e);
        for (auto& e : r.tried)
            if (e.first == prefix && e.second == kPruned) e.second = kRested;
        searched.emplace(h, prefix);
    }
}

// What the search knows of a sequence of grid points: 1 won, 0 did not, -1 unknown (a prefix
// rested in a state that another branch searched, so only playing it tells).
int known(const Points& seq, const Ends& ends) {
    for (std::size_t k = 2; k <= seq.size(); k += 2) {
        auto it = ends.find(Points(seq.begin(), seq.begin() + static_cast<long>(k)));
        // Never tried: its blast reached no body, or no aim lands on it; such a shot wins nothing.
        if (it == ends.end()) return 0;
        if (it->second == kWon) return k == seq.size() ? 1 : 0;
        if (it->second == kNoWin) return 0;
        if (it->second == kPruned) return -1;
    }
    return 0;  // rested after its last shot without a win
}

// The share of the 8 neighbours of each shot that also win, one shot changed at a time. The
// search has already played almost every neighbour; the rest are played now.
double margin(const std::vector<Shot>& seq, const Ends& ends) {
    Brood brood;
    long long tried = 0, won = 0;
    for (std::size_t i = 0; i < seq.size(); ++i)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dx == 0 && dz == 0) continue;
                std::vector<Shot> changed = seq;
                changed[i].x += dx;
                changed[i].z += dz;
                ++tried;
                Points points;
                for (auto& s : changed) points.insert(points.end(), {s.x, s.z});
                const int k = known(points, ends);
                if (k >= 0) {
                    won += k;
                    continue;
                }
                brood.add(spawn([changed] {
                    Report r;
                    r.won = wins(changed) ? 1 : 0;
                    return r;
                }));
            }
    won += brood.finish().won;
    return tried == 0 ? 0.0 : static_cast<double>(won) / static_cast<double>(tried);
}

}  // namespace

std::string replayScript(const Sequence& sequence) {
    std::string out;
    for (const Shot& s : sequence.shots) {
        out += json({{"frame", s.frame}, {"pointer", {{"world", {s.aimX, 0, s.aimZ}}}}}).dump() + "\n";
        out += json({{"frame", s.frame}, {"down", "Fire1"}}).dump() + "\n";
        out += json({{"frame", s.frame + 2}, {"up", "Fire1"}}).dump() + "\n";
    }
    return out;
}

SolveResult solveScene(const SolveOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    SolveResult result;
    if (Status s = setUp(options); !s) {
        result.error = s.error();
        Engine::get().shutdown();
        return result;
    }
    pending().clear();
    if (!counter()) {
        result.error = "scene " + std::to_string(options.scene) + ": no bomb counter \"uiBombs\"";
        Engine::get().shutdown();
        return result;
    }
    result.bombs = counter()->bombAmmount;
    const int limit = options.maxBombs >= 0 ? std::min(options.maxBombs, result.bombs) : result.bombs;
    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));

    void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        result.error = "no memory for the search";
        return result;
    }
    shared = static_cast<Shared*>(mem);
    sem_init(&shared->slots, 1, static_cast<unsigned>(jobs));
    shared->stopAtFirst = options.firstOnly ? 1 : 0;
    shared->found = 0;

    result.ok = true;
    const Outcome start = advance();
    Ends ends;
    if (start == Outcome::Ready) {
        result.firstShots = static_cast<int>(candidates().size());
        for (int depth = 1; depth <= limit && !result.par; ++depth) {
            std::memset(shared->states, 0, sizeof shared->states);
            Report r = explore(depth);
            result.searched += r.searched;
            if (r.wins.empty()) continue;
            result.par = depth;
            const std::size_t searchedWins = r.wins.size();
            inheritPruned(r);
            for (std::size_t i = 0; i < r.wins.size(); ++i)
                result.winning.push_back({r.wins[i], 0.0, i < searchedWins});
            for (auto& [points, end] : r.tried) ends[points] = end;
        }
    }
    std::sort(result.winning.begin(), result.winning.end(), [](const Sequence& a, const Sequence& b) {
        for (std::size_t i = 0; i < a.shots.size(); ++i) {
            if (a.shots[i].x != b.shots[i].x) return a.shots[i].x < b.shots[i].x;
            if (a.shots[i].z != b.shots[i].z) return a.shots[i].z < b.shots[i].z;
        }
        return false;
    });
    std::set<std::pair<int, int>> firsts;
    for (const Sequence& s : result.winning) firsts.insert({s.shots.front().x, s.shots.front().z});
    result.winningFirstShots = static_cast<int>(firsts.size());
    result.winningFirsts.assign(firsts.begin(), firsts.end());
    for (Sequence& s : result.winning) {
        if (options.robustness) s.margin = margin(s.shots, ends);
        if (s.played && (!result.best || s.margin > result.best->margin)) result.best = s;
    }
    sem_destroy(&shared->slots);
    munmap(mem, sizeof(Shared));
    shared = nullptr;
    Engine::get().shutdown();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace pf::app

namespace pf::app {
namespace {

// Plays the replay through the game itself (the `piecefall` program beside this one) and reads
// its verdict: the solver reports nothing the game would not give.
bool gameAgrees(const SolveOptions& o, const std::string& replay, long lastFrame, std::string& why) {
    char self[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    const std::string game = dir + "piecefall";
    if (access(game.c_str(), X_OK) != 0) {
        why = "no piecefall program beside the solver to check the replay";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/piecefall-solve-XXXXXX";
    if (!mkdtemp(work.data())) {
        why = "cannot make a scratch folder for the check";
        return false;
    }
    auto write = [](const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        return std::fclose(f) == 0 && ok;
    };
    bool agreed = false;
    if (write(work + "/settings.json", R"({"T1": " ", "T2": " "})") && write(work + "/replay.jsonl", replay)) {
        std::vector<std::string> args = {game, "--headless", "--scene", std::to_string(o.scene), "--data-dir", work,
                                         "--input", work + "/replay.jsonl", "--frames",
                                         std::to_string(lastFrame + kMaxWaitFrames), "--dump", work + "/dump.json"};
        if (!o.contentDir.empty()) args.insert(args.end(), {"--content", o.contentDir});
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
            execv(game.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        std::string text;
        if (FILE* f = std::fopen((work + "/dump.json").c_str(), "rb")) {
            char buf[65536];
            std::size_t got;
            while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
            std::fclose(f);
        }
        const json dump = json::parse(text, nullptr, false);
        if (!dump.is_discarded())
            for (auto& sound : dump["sounds"])
                if (sound["source"] == "fx_effectWin") agreed = true;
        if (!dump.is_discarded())
            for (auto& sound : dump["sounds"])
                if (sound["source"] == "fx_effectLoss") agreed = false;
        if (!agreed) why = "the game does not win with the solver's replay";
    } else {
        why = "cannot write the replay for the check";
    }
    for (const char* f : {"/settings.json", "/replay.jsonl", "/dump.json", "/settings.json.bad"})
        std::remove((work + f).c_str());
    rmdir(work.c_str());
    return agreed;
}

std::string shotsText(const Sequence& s) {
    std::string out;
    for (auto& shot : s.shots) out += (out.empty() ? "" : " ") + std::string("(") + std::to_string(shot.x) + ", " +
                                      std::to_string(shot.z) + ")";
    return out;
}

}  // namespace

int solveMain(const std::vector<std::string>& argsIn) {
    CLI::App cli{"Proves a level winnable: the fewest bombs that win, and how forgiving the winning shots are",
                 "piecefall-solve"};
    SolveOptions o;
    o.scene = -1;
    std::string jsonPath, replayPath;
    bool noMargins = false, lint = false, withPar = false;
    cli.add_option("--scene", o.scene, "build index of the level")->check(CLI::Range(0, 100000));
    cli.add_option("--content", o.contentDir, "content folder");
    cli.add_option("--max-bombs", o.maxBombs, "search up to K bombs (default: the level's bombs)")
        ->check(CLI::Range(1, 10));
    cli.add_option("--jobs", o.jobs, "simulations at once (default: the number of cores)")->check(CLI::Range(1, 256));
    cli.add_option("--json", jsonPath, "write the result as JSON");
    cli.add_option("--replay", replayPath, "write the best solution as an input script");
    cli.add_flag("--no-margins", noMargins, "skip the robustness of the winning sequences");
    cli.add_flag("--first", o.firstOnly, "stop at the first winning sequence of par bombs (par is still exact)");
    cli.add_flag("--lint", lint, "check the level (every level without --scene) instead of solving it");
    cli.add_flag("--with-par", withPar, "with --lint: also prove that the level's bombs can win it");
    std::vector<std::string> args(argsIn.rbegin(), argsIn.rend());
    try {
        cli.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", cli.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "piecefall-solve: %s\n", e.what());
        return 2;
    }
    if (lint) return lintMain(o.scene, o.contentDir, withPar);
    if (o.scene < 0) {
        std::fprintf(stderr, "piecefall-solve: --scene N is required\n");
        return 2;
    }
    if (!o.contentDir.empty() && !std::filesystem::is_directory(o.contentDir)) {
        std::fprintf(stderr, "piecefall-solve: --content %s: not a folder\n", o.contentDir.c_str());
        return 2;
    }
    o.robustness = !noMargins;
    SolveResult r = solveScene(o);
    if (!r.ok) {
        std::fprintf(stderr, "piecefall-solve: %s\n", r.error.c_str());
        return 2;
    }
    if (r.best) {
        std::string why;
        if (!gameAgrees(o, replayScript(*r.best), r.best->shots.back().frame, why)) {
            std::fprintf(stderr, "piecefall-solve: scene %d: %s\n", o.scene, why.c_str());
            return 2;
        }
    }
    if (!jsonPath.empty()) {
        json j = {{"scene", o.scene},    {"bombs", r.bombs},       {"par", nullptr},
                  {"winning", r.winning.size()}, {"searched", r.searched}, {"best", nullptr},
                  {"firstShots", r.firstShots}, {"winningFirstShots", r.winningFirstShots},
                  {"firstWinShare", r.firstWinShare()}, {"winningFirsts", r.winningFirsts},
                  {"seconds", r.seconds}};
        if (r.par) j["par"] = *r.par;
        if (r.best) {
            json shots = json::array();
            for (auto& s : r.best->shots) shots.push_back({s.x, s.z});
            j["best"] = {{"shots", shots}, {"margin", r.best->margin}};
        }
        FILE* f = std::fopen(jsonPath.c_str(), "wb");
        const std::string text = j.dump(1) + "\n";
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "piecefall-solve: %s: cannot write\n", jsonPath.c_str());
            return 2;
        }
    }
    if (!replayPath.empty() && r.best) {
        const std::string text = replayScript(*r.best);
        FILE* f = std::fopen(replayPath.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "piecefall-solve: %s: cannot write\n", replayPath.c_str());
            return 2;
        }
    }
    if (r.par) {
        std::printf("scene %d: par %d of %d bombs, %zu winning, best %s margin %.2f, "
                    "first shots winning %d of %d (firstWinShare %.2f), %lld searched in %.1f s\n",
                    o.scene, *r.par, r.bombs, r.winning.size(), shotsText(*r.best).c_str(), r.best->margin,
                    r.winningFirstShots, r.firstShots, r.firstWinShare(), r.searched, r.seconds);
        return 0;
    }
    std::printf("scene %d: no solution within %d bombs, %lld searched in %.1f s\n", o.scene,
                o.maxBombs > 0 ? std::min(o.maxBombs, r.bombs) : r.bombs, r.searched, r.seconds);
    return 1;
}

}  // namespace pf::app
