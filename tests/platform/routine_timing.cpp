// Routines: timing in game time, placement in the frame, awaiting each other and their end.
#include <gtest/gtest.h>

#include <cmath>

#include "core_probe.h"
#include "platform/core/World.h"
#include "platform/time/Routine.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf::test {
namespace {

// Marks where in the frame things happen: frame number and step.
std::string at(const char* what) { return std::to_string(time().frame) + ":" + what; }

class Runner : public Behaviour {
public:
    std::vector<std::string> log;
    int resumed = 0;
    double wokeAtReal = -1.0;

    void onUpdate() override { log.push_back(at("update")); }
    void onLateUpdate() override { log.push_back(at("late")); }

    Routine waitThenMark(float seconds) {
        log.push_back(at("begin"));
        co_await waitSeconds(seconds);
        wokeAtReal = time().unscaledTime;
        log.push_back(at("woke"));
    }
    double realWokeAt = -1.0;
    Routine waitReal(float seconds) {
        co_await waitRealSeconds(seconds);
        realWokeAt = time().unscaledTime;
    }
    Routine frameSteps() {
        log.push_back(at("begin"));
        co_await nextFrame();
        log.push_back(at("next"));
        co_await endOfFrame();
        log.push_back(at("eof"));
        co_await nextFrame();
        log.push_back(at("next"));
    }
    Routine child(float seconds) {
        co_await waitSeconds(seconds);
        log.push_back(at("child done"));
    }
    Routine parent() {
        Routine c = child(0.1f);
        co_await c;
        log.push_back(at("parent after child"));
        co_await child(0.0f);  // a routine that ends within the same frame
        Routine quick = immediate();
        co_await quick;  // already ended: goes straight on
        log.push_back(at("parent end"));
    }
    Routine immediate() {
        log.push_back(at("immediate"));
        co_return;
    }
    Routine forever() {
        for (;;) {
            co_await nextFrame();
            ++resumed;
        }
    }
};

class Routines : public ProbeWorld {
protected:
    Runner& runner(const char* name = "R") {
        Object& o = world().create(name);
        auto& r = o.add<Runner>();
        world().awaken(o);
        return r;
    }
};

TEST_F(Routines, WaitSecondsFollowsGameTimeUnderTheTimeScale) {
    struct Case {
        float scale;
        float wait;
        double realSeconds;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0}, {0.2f, 1.0f, 5.0}, {0.2f, 0.1f, 0.5}, {0.5f, 0.25f, 0.5}};
    const float dt = 1.0f / 60.0f;
    for (const auto& c : cases) {
        Engine::get().reset();
        time().timeScale = c.scale;
        Runner& r = runner();
        (void)r.waitThenMark(c.wait);
        frames(static_cast<int>(std::ceil(c.realSeconds / dt)) + 2, dt);
        ASSERT_GE(r.wokeAtReal, 0.0) << "scale " << c.scale << " wait " << c.wait;
        // Wakes within one frame of the stretched time.
        EXPECT_NEAR(r.wokeAtReal, c.realSeconds, dt * 1.01) << "scale " << c.scale << " wait " << c.wait;
    }
}

// A held clock (the pause menu) stops game-time waits whatever the time scale, and the wait goes
// on from where it stood once the hold ends; real-time waits run through the hold.
TEST_F(Routines, AHeldClockStopsGameTimeWaitsButNotRealTimeOnes) {
    const float dt = 1.0f / 60.0f;
    for (float scale : {1.0f, 0.2f}) {
        Engine::get().reset();
        time().timeScale = scale;
        Runner& r = runner();
        (void)r.waitThenMark(0.1f);
        (void)r.waitReal(0.5f);
        time().held = true;
        frames(60, dt);  // one real second held
        EXPECT_LT(r.wokeAtReal, 0.0) << "scale " << scale << ": a game-time wait ran through the hold";
        EXPECT_NEAR(r.realWokeAt, 0.5, dt * 1.01) << "scale " << scale;
        EXPECT_DOUBLE_EQ(time().time, 0.0) << "scale " << scale;
        time().held = false;
        frames(static_cast<int>(std::ceil(0.1 / scale / dt)) + 2, dt);
        EXPECT_NEAR(r.wokeAtReal, 1.0 + 0.1 / scale, dt * 1.01) << "scale " << scale;
    }
}

TEST_F(Routines, StartsEagerlyAndResumesAtItsPlaceInTheFrame) {
    Runner& r = runner();
    frames(1);  // onStart has run: the runner takes part in updates now
    r.log.clear();
    (void)r.frameSteps();
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:begin"}));
    frames(2);
    // Next frame: after onUpdate, before onLateUpdate. End of frame: after onLateUpdate.
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:begin", "1:update", "1:next", "1:late", "1:eof", "2:update",
                                               "2:next", "2:late"}));
}

TEST_F(Routines, ARoutineResumesWhenTheOneItAwaitsEnds) {
    Runner& r = runner();
    (void)r.parent();
    frames(12);
    std::vector<std::string> marks;
    for (auto& l : r.log)
        if (l.find("update") == std::string::npos && l.find("late") == std::string::npos) marks.push_back(l);
    // 0.1 s is six frames at 60 Hz: frame 5 ends the child (game time counts from the frame's end).
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0], marks[1].substr(0, marks[1].find(':')) + ":child done");
    EXPECT_EQ(marks[1].substr(marks[1].find(':')), ":parent after child");
    EXPECT_EQ(marks[2].substr(marks[2].find(':')), ":child done");
    EXPECT_EQ(marks[3].substr(marks[3].find(':')), ":immediate");
    EXPECT_EQ(marks[4].substr(marks[4].find(':')), ":parent end");
}

TEST_F(Routines, EndWithTheirObjectAndWithStopAllRoutines) {
    Runner& a = runner("A");
    Runner& b = runner("B");
    (void)a.forever();
    (void)b.forever();
    (void)b.forever();
    frames(3);
    EXPECT_EQ(a.resumed, 3);
    EXPECT_EQ(b.resumed, 6);
    EXPECT_EQ(Scheduler::get().count(), 3u);
    b.stopAllRoutines();
    frames(2);
    EXPECT_EQ(b.resumed, 6);
    EXPECT_EQ(a.resumed, 5);
    EXPECT_EQ(Scheduler::get().count(), 1u);
    world().destroy(a.object());
    frames(1);  // destroyed at the end of this frame, after its routine's last resumption
    EXPECT_EQ(Scheduler::get().count(), 0u);
    frames(3);
    EXPECT_EQ(Scheduler::get().count(), 0u);
}

// Destroying an object while its routine sleeps: it never runs again, even when it was due.
class Doomed : public Behaviour {
public:
    static inline int afterWait = 0;
    Routine sleeper() {
        co_await waitSeconds(0.05f);
        ++afterWait;
    }
    Routine waiter(Routine other) {
        co_await other;
        ++afterWait;
    }
};

TEST_F(Routines, ARoutineOfADestroyedObjectNeverResumes) {
    Doomed::afterWait = 0;
    Object& o = world().create("Doomed");
    auto& d = o.add<Doomed>();
    world().awaken(o);
    Object& other = world().create("Survivor");
    auto& s = other.add<Doomed>();
    world().awaken(other);
    Routine sleeping = d.sleeper();
    (void)s.waiter(sleeping);  // a survivor waiting on the doomed routine
    world().destroy(o);
    frames(1);
    EXPECT_TRUE(sleeping.done());
    frames(10);
    // The sleeper never woke; the survivor went on as if the routine it awaited had ended.
    EXPECT_EQ(Doomed::afterWait, 1);
}

TEST_F(Routines, AThrowingRoutineIsLoggedAndEnds) {
    struct Faulty : Behaviour {
        Routine go() {
            co_await nextFrame();
            throw std::runtime_error("routine broke");
        }
    };
    Object& o = world().create("Faulty");
    auto& f = o.add<Faulty>();
    world().awaken(o);
    Routine r = f.go();
    frames(2);
    EXPECT_TRUE(r.done());
    ASSERT_FALSE(log::captured().empty());
    EXPECT_NE(log::captured().back().text.find("Faulty"), std::string::npos);
    EXPECT_NE(log::captured().back().text.find("routine broke"), std::string::npos);
}

}  // namespace
}  // namespace pf::test
