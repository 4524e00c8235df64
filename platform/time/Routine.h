// Scheduled routines: C++20 coroutines owned by a behaviour. A member coroutine of a Behaviour
// returning Routine is started eagerly (its first part runs inside the caller up to its first
// wait) and ends with its component's object or with stopAllRoutines(). Awaitables:
// waitSeconds(s) in game time, waitRealSeconds(s) in real time (UI that goes on while the game
// clock is held), nextFrame(), endOfFrame(), nextStep() (resumes right after the
// next physics step), waitStepSeconds(s) (resumes right after the step that completes s seconds
// of physics time), and co_await of another Routine. The step waits make a routine's timing a
// function of the physics steps alone, whatever the frame rate or slow motion.
#pragma once
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <type_traits>

#include "platform/core/Component.h"

namespace pf {

class Behaviour;
class Scheduler;

class Routine {
public:
    struct promise_type {
        template <class Self, class... A>
            requires std::derived_from<std::remove_cvref_t<Self>, Behaviour>
        promise_type(Self& self, A&&...) : owner(&self) {}
        // Lambdas and free functions: owned by nobody, end only when they finish.
        template <class... A>
        promise_type(A&&...) {}

        Routine get_return_object();
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        Behaviour* owner = nullptr;
        std::uint64_t id = 0;
    };

    Routine() = default;
    bool done() const;
    std::uint64_t id() const { return id_; }

    // co_await routine: resumes when it has ended (at once if it already has).
    bool await_ready() const { return done(); }
    void await_suspend(std::coroutine_handle<promise_type> h) const;
    void await_resume() const {}

private:
    friend struct promise_type;
    explicit Routine(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};
// Real seconds: for the UI, which goes on while the game clock is held or slowed.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};
struct EndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};

struct NextStep {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};
struct WaitStepSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const {}
};

inline WaitSeconds waitSeconds(float s) { return {s}; }
inline WaitRealSeconds waitRealSeconds(float s) { return {s}; }
inline NextStep nextStep() { return {}; }
inline WaitStepSeconds waitStepSeconds(float s) { return {s}; }
inline NextFrame nextFrame() { return {}; }
inline EndOfFrame endOfFrame() { return {}; }

class Scheduler {
public:
    static Scheduler& get();
    // Resumes routines whose seconds have passed or that wait for the next frame (after onUpdate).
    void runTimed();
    // Resumes routines waiting for the end of the frame (after the GUI pass).
    void runEndOfFrame();
    // Resumes routines waiting on physics steps (called by the physics after each step).
    void runAfterStep();
    void stopOwnedBy(const Behaviour* owner);
    // Ends routines whose owner's object is gone; called when objects are destroyed.
    void stopOwnedByDead();
    void clear();
    std::size_t count() const;
    bool done(std::uint64_t id) const;

    // Used by the awaitables.
    void registerRoutine(std::coroutine_handle<Routine::promise_type> h);
    void waitSeconds(std::coroutine_handle<Routine::promise_type> h, double wakeAt);
    void waitRealSeconds(std::coroutine_handle<Routine::promise_type> h, double wakeAt);
    void waitNextFrame(std::coroutine_handle<Routine::promise_type> h);
    void waitEndOfFrame(std::coroutine_handle<Routine::promise_type> h);
    void waitNextStep(std::coroutine_handle<Routine::promise_type> h);
    void waitStepTime(std::coroutine_handle<Routine::promise_type> h, double wakeAt);
    void waitFor(std::coroutine_handle<Routine::promise_type> h, std::uint64_t other);
    std::coroutine_handle<> finished(std::coroutine_handle<Routine::promise_type> h);

private:
    struct Impl;
    Scheduler();
    Impl* impl_;
};

}  // namespace pf
