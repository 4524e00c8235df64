// The "one shot" workload through the engine and through raw Bullet, the peers' version of it: a
// board that holds every piece (its side the grid's plus two), N cylinder pieces (r 0.45, h 0.2,
// mass 1, friction 0.6 on both) on a unit grid, one explosion (power 50; radius 2, and 4 from
// N = 200) at (0.5, 0.52, 0.5), pieces below y = -5 removed, run until every speed is below 0.1.
// The arms take turns round by round (which goes first alternates), and the printed ratio is of
// the time per step, since the two may settle after different numbers of steps. Allocations are
// counted at malloc (Bullet allocates there, not through operator new).
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Shapes.h"
#include "platform/settings/Settings.h"

// Every heap allocation of the process, whoever makes it.
namespace {
// Constant-initialised, so it is ready for allocations made before main and before other globals
// are constructed. Relaxed order is enough for the increments, as the counter guards no other
// data.
std::atomic<long long> g_allocs{0};
}  // namespace
extern "C" {
// glibc's own entry points. The replacements below forward to these, because calling malloc from
// inside malloc would recurse for ever.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// The one counting point of the aligned forms: aligned_alloc and posix_memalign come through here
// and do not count again themselves.
void* memalign(std::size_t align, std::size_t n) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    void* p = memalign(align, n);
    // posix_memalign reports failure by its return value, and *out is left untouched then.
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}

namespace {

constexpr float kStep = 0.02f;
// A cap for a round that never settles: 5000 steps of 0.02 s are 100 s of simulated time.
constexpr int kMaxSteps = 5000;
constexpr float kRestSpeed = 0.1f;
const btVector3 kCentre(0.5f, 0.52f, 0.5f);
constexpr float kPower = 50.0f;
float radiusFor(int n) { return n >= 200 ? 4.0f : 2.0f; }

// Side of the smallest square grid that holds n pieces: 7 for 40, 15 for 200, 32 for 1000. The
// last rows may be left partly or wholly empty.
int sideOf(int n) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))); }
// The board's full width: the grid's and a piece's width of margin on every side.
float boardSize(int n) { return static_cast<float>(sideOf(n) + 2); }

// Fills the grid row by row, roughly centred on the origin by integer division: with n = 40 (side
// 7), piece 0 is at (-3, -3) and piece 39 at (1, 2). The height leaves a gap of 0.01: the board's
// top is at 0.25 and a piece's underside at 0.36 - 0.1 = 0.26.
glm::vec3 gridPoint(int i, int n) {
    const int side = sideOf(n);
    return {static_cast<float>(i % side - side / 2), 0.36f, static_cast<float>(i / side - side / 2)};
}

// One arm's totals over every round of one N.
struct Figures {
    // Covers the shot and the steps up to rest, the same span as steps and allocsMoving. The steps
    // at rest are not timed and have their own count, so they cannot dilute the time per step.
    double seconds = 0;
    long long runs = 0, steps = 0, fellOff = 0, allocsMoving = 0, allocsRest = 0, restSteps = 0;
    double msPerStep() const { return steps ? 1e3 * seconds / static_cast<double>(steps) : 0.0; }
};

struct Outcome {
    int steps = 0;
    int fellOff = 0;
};

// ---- through the engine ----

struct EngineRun {
    // Held as Refs, not plain pointers, because atRest destroys pieces while the list is still in
    // use.
    std::vector<pf::Ref<pf::RigidBody>> pieces;
    int n = 0, fell = 0;
    void setUp(int count) {
        n = count;
        fell = 0;
        pf::log::setQuiet(true);
        pf::Engine::get().reset();
        pf::Settings::get().openMemory();
        pf::EngineConfig cfg;
        cfg.contentDir = PF_SOURCE_DIR "/tests/fixtures";
        pf::Engine::get().init(cfg);
        const std::string size = std::to_string(boardSize(n));
        std::string objects = R"({"name": "board", "collider": {"shape": "box", "size": [)" + size + ", 0.5, " + size +
                              R"(], "friction": 0.6}})";
        // The board is already in the string, so every piece can start with a comma.
        for (int i = 0; i < n; ++i) {
            const glm::vec3 p = gridPoint(i, n);
            objects += R"(, {"name": "piece", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                       std::to_string(p.z) +
                       R"(], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2, "friction": 0.6},)"
                       R"( "body": {"mass": 1}})";
        }
        auto made = pf::buildObjects(nlohmann::json::parse(R"({"objects": [)" + objects + "]}"), "bench.json");
        pf::world().awaken(made.value());
        pieces.clear();
        // The board has a collider but no body, so only the pieces are collected.
        for (pf::Object* o : made.value())
            if (auto* b = o->get<pf::RigidBody>()) pieces.emplace_back(b);
        pf::physics::sync();
    }
    // Also removes the fallen pieces, so it has to run after each step. It does not return at the
    // first moving piece, since the ones after it must still be checked for a fall. A piece
    // removed here no longer counts as moving.
    bool atRest() {
        bool rest = true;
        for (auto& r : pieces) {
            pf::RigidBody* b = r.get();
            // Passes over pieces that are gone or already being destroyed, so that none is counted
            // as fallen twice.
            if (!b || b->object().destroying()) continue;
            if (b->position().y < -5.0f) {
                pf::world().destroy(b->object());
                ++fell;
                continue;
            }
            if (glm::length(b->velocity()) >= kRestSpeed) rest = false;
        }
        return rest;
    }
    // The overlap query can return the board as well; having no body, it gets no force.
    void shoot() {
        const glm::vec3 centre{kCentre.x(), kCentre.y(), kCentre.z()};
        const float radius = radiusFor(n);
        for (pf::Collider* c : pf::physics::overlapSphere(centre, radius))
            if (pf::RigidBody* b = c->object().get<pf::RigidBody>()) b->addExplosionForce(kPower, centre, radius);
    }
    // Times a whole engine frame, so this arm carries the engine's overhead on top of the physics.
    void step() { pf::Engine::get().frame(kStep); }
    // The physics step alone, for the allocations at rest.
    void stepPhysics() { pf::PhysicsSystem::get().physicsFrame(kStep); }
    void tearDown() { pf::Engine::get().reset(); }
};

// ---- raw Bullet ----

struct BulletRun {
    // The world keeps raw pointers to these four parts. It is declared after them and so is
    // destroyed before them.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btBoxShape> boardShape;
    std::unique_ptr<btCylinderShape> pieceShape;
    std::unique_ptr<btCollisionObject> board;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    int n = 0, fell = 0;

    // Takes bodies and board out of the world before freeing them, as the world holds only raw
    // pointers to them. Empty slots are pieces that atRest has already removed. On the first call
    // there is no world yet and nothing to take out.
    void tearDown() {
        if (world) {
            for (auto& b : bodies)
                if (b) world->removeRigidBody(b.get());
            if (board) world->removeCollisionObject(board.get());
        }
        bodies.clear();
        board.reset();
        world.reset();
    }
    void setUp(int count) {
        // Must come first: the assignments below free the previous dispatcher, broadphase and
        // solver, which an old world would still point to.
        tearDown();
        n = count;
        fell = 0;
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        // Static and sleeping objects then keep their bounding boxes instead of having them
        // recomputed at every step.
        world->setForceUpdateAllAabbs(false);
        const float half = boardSize(n) * 0.5f;
        // Bullet takes half extents: 0.25 is half of the 0.5 thick board, and the 0.1 below is
        // half of a piece's height of 0.2.
        boardShape = std::make_unique<btBoxShape>(btVector3(half, 0.25f, half));
        pieceShape = std::make_unique<btCylinderShape>(btVector3(0.45f, 0.1f, 0.45f));
        board = std::make_unique<btCollisionObject>();
        board->setCollisionShape(boardShape.get());
        board->setFriction(0.6f);
        // The board collides with everything except other static objects.
        world->addCollisionObject(board.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btVector3 inertia;
        // Computed once, since all pieces share one shape and one mass. Without an inertia the
        // bodies would not turn.
        pieceShape->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < n; ++i) {
            const glm::vec3 p = gridPoint(i, n);
            // No motion state is given, so the body takes its start position from
            // m_startWorldTransform.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, pieceShape.get(), inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = 0.6f;
            info.m_angularDamping = 0.0488f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get());
        }
    }
    bool atRest() {
        bool rest = true;
        for (auto& b : bodies) {
            if (!b) continue;
            if (b->getWorldTransform().getOrigin().y() < -5.0f) {
                // The slot is emptied, not erased: the loop over the vector stays valid, and later
                // passes skip the null.
                world->removeRigidBody(b.get());
                b.reset();
                ++fell;
                continue;
            }
            if (b->getLinearVelocity().length() >= kRestSpeed) rest = false;
        }
        return rest;
    }
    // Pushes each piece away from the centre, with a force that falls linearly to zero at the
    // radius: with radius 2, a nearest point 0.5 away gets 50 * (1 - 0.25) = 37.5. It runs before
    // the first atRest, so no slot is empty yet.
    void shoot() {
        const float radius = radiusFor(n);
        for (auto& b : bodies) {
            float d = 0.0f;
            const btVector3 q = pf::physics::detail::nearestOnConvex(*pieceShape, b->getWorldTransform(), kCentre, &d);
            if (d >= radius) continue;
            btVector3 dir = q - kCentre;
            // When the nearest point coincides with the centre there is no direction to normalise,
            // so the piece's centre of mass gives one.
            if (dir.length2() < 1e-12f) dir = b->getCenterOfMassPosition() - kCentre;
            dir.normalize();
            // applyForce does not wake a sleeping body, and a sleeping body would not move.
            b->activate(true);
            // Applied at the nearest point, not at the centre of mass, so the piece can also spin.
            // The force acts in the next step only: at mass 1, the full 50 over 0.02 s adds a
            // speed of 1.
            b->applyForce(dir * (kPower * (1.0f - d / radius)), q - b->getCenterOfMassPosition());
        }
    }
    // With zero substeps Bullet advances once by exactly the time given, with no accumulator or
    // interpolation, so one call is one step.
    void step() { world->stepSimulation(kStep, 0, kStep); }
    void stepPhysics() { step(); }
};

// One round of one arm: set up (untimed), the shot and every step until rest (timed), then 100
// steps at rest for the steady allocations.
template <class Run>
void oneRound(Run& r, int n, Figures& f) {
    // Also sets the fallen count back to zero, and comes before the first reading of the
    // allocation counter, so building the scene is not counted.
    r.setUp(n);
    const long long before = g_allocs.load();
    const auto t0 = std::chrono::steady_clock::now();
    r.shoot();
    int steps = 0;
    // At least one step must run before the test: the shot only stores forces, so the pieces still
    // have zero speed and would pass as at rest. The time includes atRest in both arms.
    do {
        r.step();
        ++steps;
    } while (!r.atRest() && steps < kMaxSteps);
    const auto t1 = std::chrono::steady_clock::now();
    f.allocsMoving += g_allocs.load() - before;
    const long long restBefore = g_allocs.load();
    for (int i = 0; i < 100; ++i) r.stepPhysics();
    f.allocsRest += g_allocs.load() - restBefore;
    f.restSteps += 100;
    f.seconds += std::chrono::duration<double>(t1 - t0).count();
    f.steps += steps;
    f.fellOff += r.fell;
    ++f.runs;
    // Comes after r.fell is read and outside the timed part.
    r.tearDown();
}

}  // namespace

int main(int argc, char** argv) {
    // Rounds per N (default 5); other arguments (run.sh passes Google Benchmark's) are ignored.
    int rounds = 5;
    // The number starts after the 9 characters of "--rounds=". Text that is no number reads as 0
    // and is raised to 1, so the divisions by runs below never meet a zero.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    std::printf("%6s %6s %8s %8s %10s %10s %7s %8s %8s %12s %12s %11s\n", "N", "rounds", "steps e", "steps b",
                "ms/step e", "ms/step b", "ratio", "goal", "fell e/b", "allocs/st e", "allocs/st b", "rest e/b");
    for (int n : {40, 200, 1000}) {
        Figures e, b;
        EngineRun er;
        BulletRun br;
        for (int r = 0; r < rounds; ++r) {
            // Interleaved, and each arm goes first every other round: both see the same machine.
            if (r % 2 == 0) {
                oneRound(er, n, e);
                oneRound(br, n, b);
            } else {
                oneRound(br, n, b);
                oneRound(er, n, e);
            }
        }
        const double ratio = e.msPerStep() / b.msPerStep();
        auto per = [](long long a, long long steps) { return static_cast<double>(a) / static_cast<double>(steps); };
        // Steps and fallen pieces are means per round, cut to whole numbers. The allocation
        // figures are per step over all rounds.
        std::printf("%6d %6d %8lld %8lld %10.4f %10.4f %7.3f %8s %4lld/%-4lld %12.1f %12.1f %5.1f/%-5.1f %s\n", n, rounds,
                    e.steps / e.runs, b.steps / b.runs, e.msPerStep(), b.msPerStep(), ratio, "<= 1.10",
                    e.fellOff / e.runs, b.fellOff / b.runs, per(e.allocsMoving, e.steps), per(b.allocsMoving, b.steps),
                    per(e.allocsRest, e.restSteps), per(b.allocsRest, b.restSteps), ratio <= 1.10 ? "ok" : "OVER");
        std::fflush(stdout);
    }
    pf::Engine::get().reset();
    // The status is 0 even when a ratio is over the goal; only the printed "OVER" tells.
    return 0;
}
