// The "one shot" workload through the engine and through raw Bullet in the same run: a
// 10 × 0.5 × 10 board, N cylinder pieces (r 0.45, h 0.2, mass 1) on a unit grid, one explosion
// (power 50, radius 2) at (0.5, 0.52, 0.5), pieces below y = −5 removed, run until every speed
// is below 0.1. Prints the time ratio per N and the heap allocations per step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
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

namespace {
std::atomic<long long> g_allocs{0};
}  // namespace

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kStep = 0.02f;
constexpr int kMaxSteps = 5000;
constexpr float kRestSpeed = 0.1f;
const btVector3 kCentre(0.5f, 0.52f, 0.5f);
constexpr float kPower = 50.0f, kRadius = 2.0f;

glm::vec3 gridPoint(int i, int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    return {static_cast<float>(i % side - side / 2), 0.36f, static_cast<float>(i / side - side / 2)};
}

struct Figures {
    double seconds = 0;
    long long runs = 0;
    long long steps = 0;
    long long allocsPerStepAtRest = 0;
    long long allocsWhileMoving = 0;
};
std::map<std::string, std::map<int, Figures>> g_figures;

// ---- through the engine ----

struct EngineRun {
    std::vector<pf::Ref<pf::RigidBody>> pieces;
    void setUp(int n) {
        pf::log::setQuiet(true);
        pf::Engine::get().reset();
        pf::Settings::get().openMemory();
        pf::EngineConfig cfg;
        cfg.contentDir = PF_SOURCE_DIR "/tests/fixtures";
        pf::Engine::get().init(cfg);
        std::string objects = R"({"name": "board", "collider": {"shape": "box", "size": [10, 0.5, 10]}})";
        for (int i = 0; i < n; ++i) {
            const glm::vec3 p = gridPoint(i, n);
            objects += R"(, {"name": "piece", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                       std::to_string(p.z) +
                       R"(], "collider": {"shape": "cylinder", "radius": 0.45, "height": 0.2}, "body": {"mass": 1}})";
        }
        auto made = pf::buildObjects(nlohmann::json::parse(R"({"objects": [)" + objects + "]}"), "bench.json");
        pf::world().awaken(made.value());
        pieces.clear();
        for (pf::Object* o : made.value())
            if (auto* b = o->get<pf::RigidBody>()) pieces.emplace_back(b);
        pf::physics::sync();
    }
    bool atRest() {
        bool rest = true;
        for (auto& r : pieces) {
            pf::RigidBody* b = r.get();
            if (!b || b->object().destroying()) continue;
            if (b->position().y < -5.0f) {
                pf::world().destroy(b->object());
                continue;
            }
            if (glm::length(b->velocity()) >= kRestSpeed) rest = false;
        }
        return rest;
    }
    int run() {
        for (pf::Collider* c : pf::physics::overlapSphere({0.5f, 0.52f, 0.5f}, kRadius))
            if (pf::RigidBody* b = c->object().get<pf::RigidBody>())
                b->addExplosionForce(kPower, {0.5f, 0.52f, 0.5f}, kRadius);
        int steps = 0;
        do {
            pf::Engine::get().frame(kStep);
            ++steps;
        } while (!atRest() && steps < kMaxSteps);
        return steps;
    }
    // The physics step alone: the rest of the frame belongs to other facilities.
    void stepOnce() { pf::PhysicsSystem::get().physicsFrame(kStep); }
};

// ---- raw Bullet ----

struct BulletRun {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btBoxShape> boardShape;
    std::unique_ptr<btCylinderShape> pieceShape;
    std::unique_ptr<btCollisionObject> board;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    void tearDown() {
        for (auto& b : bodies)
            if (b) world->removeRigidBody(b.get());
        bodies.clear();
        if (board) world->removeCollisionObject(board.get());
        board.reset();
        world.reset();
    }
    void setUp(int n) {
        tearDown();
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        boardShape = std::make_unique<btBoxShape>(btVector3(5, 0.25f, 5));
        pieceShape = std::make_unique<btCylinderShape>(btVector3(0.45f, 0.1f, 0.45f));
        board = std::make_unique<btCollisionObject>();
        board->setCollisionShape(boardShape.get());
        board->setFriction(0.6f);
        world->addCollisionObject(board.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btVector3 inertia;
        pieceShape->calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < n; ++i) {
            const glm::vec3 p = gridPoint(i, n);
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
                world->removeRigidBody(b.get());
                b.reset();
                continue;
            }
            if (b->getLinearVelocity().length() >= kRestSpeed) rest = false;
        }
        return rest;
    }
    int run() {
        for (auto& b : bodies) {
            float d = 0.0f;
            const btVector3 q = pf::physics::detail::nearestOnConvex(*pieceShape, b->getWorldTransform(), kCentre, &d);
            if (d >= kRadius) continue;
            btVector3 dir = q - kCentre;
            if (dir.length2() < 1e-12f) dir = b->getCenterOfMassPosition() - kCentre;
            dir.normalize();
            b->activate(true);
            b->applyForce(dir * (kPower * (1.0f - d / kRadius)), q - b->getCenterOfMassPosition());
        }
        int steps = 0;
        do {
            world->stepSimulation(kStep, 0, kStep);
            ++steps;
        } while (!atRest() && steps < kMaxSteps);
        return steps;
    }
    void stepOnce() { world->stepSimulation(kStep, 0, kStep); }
};

template <class Run>
void oneShot(benchmark::State& state, const char* label) {
    const int n = static_cast<int>(state.range(0));
    Run r;
    Figures& f = g_figures[label][n];
    for (auto _ : state) {
        r.setUp(n);
        const long long before = g_allocs.load();
        const auto t0 = std::chrono::steady_clock::now();
        const int steps = r.run();
        const auto t1 = std::chrono::steady_clock::now();
        const long long moving = g_allocs.load() - before;  // whole frames, destructions included
        // At rest: the steady state, in which a step may not allocate.
        const long long restBefore = g_allocs.load();
        for (int i = 0; i < 100; ++i) r.stepOnce();
        const long long rest = g_allocs.load() - restBefore;
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        f.seconds += s;
        ++f.runs;
        f.steps = steps;
        f.allocsWhileMoving = moving;
        f.allocsPerStepAtRest = rest / 100;
        state.counters["steps"] = steps;
        state.counters["allocs_moving"] = static_cast<double>(moving);
        state.counters["allocs_per_step_rest"] = static_cast<double>(rest) / 100.0;
    }
}

void BM_OneShot_Engine(benchmark::State& s) { oneShot<EngineRun>(s, "engine"); }
void BM_OneShot_Bullet(benchmark::State& s) { oneShot<BulletRun>(s, "bullet"); }
BENCHMARK(BM_OneShot_Engine)->Arg(40)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OneShot_Bullet)->Arg(40)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%6s %12s %12s %8s %14s %14s\n", "N", "engine ms", "bullet ms", "ratio", "steps e/b", "allocs/step rest");
    for (auto& [n, e] : g_figures["engine"]) {
        const Figures& b = g_figures["bullet"][n];
        if (!e.runs || !b.runs) continue;
        const double em = 1e3 * e.seconds / static_cast<double>(e.runs), bm = 1e3 * b.seconds / static_cast<double>(b.runs);
        std::printf("%6d %12.2f %12.2f %8.3f %7lld/%-6lld %14lld\n", n, em, bm, em / bm, e.steps, b.steps,
                    e.allocsPerStepAtRest);
    }
    pf::Engine::get().reset();
    return 0;
}
