/*
 * Keeps a table of suspended coroutines and resumes each when its wait is over. A coroutine
 * registers itself as it is created and runs at once; each co_await that suspends records a
 * condition in its entry and hands control back. The run methods, called at different points of
 * the frame, test those conditions against the shared clock. A routine that ends passes through
 * finished, which releases its waiters, while its frame is destroyed later by a sweep.
 */
#include "platform/time/Routine.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf {

namespace {
// Running means no wait is recorded, Ready means due at the next runTimed whatever the clock says,
// and Done means the body has ended but the frame still exists.
enum class Wait { Running, Seconds, RealSeconds, NextFrame, EndOfFrame, NextStep, StepTime, Routine, Ready, Done };
using Handle = std::coroutine_handle<Routine::promise_type>;
}  // namespace

struct Scheduler::Impl {
    struct Entry {
        Handle handle;
        // Once registered, this is only compared and tested for null; whether the owner still
        // lives is asked through ownerObj, so a dangling pointer is not followed.
        const Behaviour* owner = nullptr;
        ObjectId ownerObj{};
        Wait wait = Wait::Running;
        double wakeAt = 0.0;
        // The frame or step count when the wait began; the wait is over once the counter has
        // passed it.
        std::int64_t stamp = 0;
        std::uint64_t waitingOn = 0;
        // True from the start because the body runs right after registration. A frame may not be
        // destroyed while it runs, so sweep passes over such entries.
        bool executing = true;
        bool stopped = false;
    };
    std::unordered_map<std::uint64_t, Entry> entries;
    std::vector<std::uint64_t> order;  // start order: resumption is deterministic
    // Starts at 1 because Routine uses 0 for "no routine". Ids are not reused, so an old Routine
    // cannot come to mean a newer one.
    std::uint64_t nextId = 1;

    Entry* find(std::uint64_t id) {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : &it->second;
    }
    bool ownerAlive(const Entry& e) const { return !e.owner || world().get(e.ownerObj) != nullptr; }

    // Storage handed between sweeps and runs so that a frame's routine passes allocate nothing.
    std::vector<std::uint64_t> spareOrder, spareSnapshot;

    // Destroys the frames of ended, stopped and orphaned routines and keeps the rest in start
    // order. A dead routine that is still executing stays listed until a sweep finds it suspended.
    void sweep() {
        std::vector<std::uint64_t> keep;
        keep.swap(spareOrder);
        keep.clear();
        keep.reserve(order.size());
        for (auto id : order) {
            Entry* e = find(id);
            if (!e) continue;
            bool dead = e->wait == Wait::Done || e->stopped || !ownerAlive(*e);
            if (dead && !e->executing) {
                // The handle is copied out because erase ends the life of the entry that e points
                // to.
                Handle h = e->handle;
                entries.erase(id);
                h.destroy();
                // Whoever waited on a routine that was stopped goes on as if it had ended.
                for (auto& [oid, w] : entries)
                    if (w.wait == Wait::Routine && w.waitingOn == id) w.wait = Wait::Ready;
                continue;
            }
            keep.push_back(id);
        }
        order.swap(keep);
        spareOrder.swap(keep);
    }

    void resume(Entry& e) {
        // Both fields are set before the resume, since the routine's next co_await overwrites them
        // before h.resume() returns; set afterwards, they would wipe out the new wait.
        e.wait = Wait::Running;
        e.executing = true;
        Handle h = e.handle;
        h.resume();
    }

    template <class Pred>
    void runWhere(Pred due) {
        sweep();
        // A routine may start or end routines while this runs: it walks a copy of the order.
        std::vector<std::uint64_t> snapshot;
        snapshot.swap(spareSnapshot);
        snapshot.assign(order.begin(), order.end());
        for (auto id : snapshot) {
            // Looked up afresh because a routine resumed earlier in this pass may have stopped or
            // ended this one. Routines started during the pass are not in the snapshot and wait
            // for a later pass.
            Entry* e = find(id);
            if (!e || e->stopped || e->executing || !ownerAlive(*e)) continue;
            if (due(*e)) resume(*e);
        }
        spareSnapshot.swap(snapshot);
        sweep();
    }
};

Scheduler& Scheduler::get() {
    static Scheduler s;
    return s;
}
Scheduler::Scheduler() : impl_(new Impl) {}

// Must run before the body does, as each wait method finds its entry by the id stored in the
// promise here.
void Scheduler::registerRoutine(Handle h) {
    auto id = impl_->nextId++;
    h.promise().id = id;
    Impl::Entry e;
    e.handle = h;
    e.owner = h.promise().owner;
    if (e.owner) e.ownerObj = e.owner->object().id();
    impl_->entries.emplace(id, e);
    impl_->order.push_back(id);
}

void Scheduler::waitSeconds(Handle h, double wakeAt) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::Seconds;
        e->wakeAt = wakeAt;
        e->executing = false;
    }
}
void Scheduler::waitRealSeconds(Handle h, double wakeAt) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::RealSeconds;
        e->wakeAt = wakeAt;
        e->executing = false;
    }
}
// A wait begun in frame 7 is stamped 7 and comes due in frame 8. Begun after endFrame has moved
// the counter to 8, it is also stamped 7, so frame 8 resumes it.
void Scheduler::waitNextFrame(Handle h) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::NextFrame;
        // Started between frames (a scene load before the first one, say): the frame about to run
        // is the next one.
        e->stamp = time().inFrame ? time().frame : time().frame - 1;
        e->executing = false;
    }
}
void Scheduler::waitEndOfFrame(Handle h) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::EndOfFrame;
        e->executing = false;
    }
}
void Scheduler::waitNextStep(Handle h) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::NextStep;
        e->stamp = time().fixedSteps;
        e->executing = false;
    }
}
void Scheduler::waitStepTime(Handle h, double wakeAt) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::StepTime;
        e->wakeAt = wakeAt;
        e->executing = false;
    }
}
// Reached only when the awaited routine was not yet done, as Routine::await_ready tests that
// first. Either finished or sweep ends this wait.
void Scheduler::waitFor(Handle h, std::uint64_t other) {
    if (auto* e = impl_->find(h.promise().id)) {
        e->wait = Wait::Routine;
        e->waitingOn = other;
        e->executing = false;
    }
}

// Called at the final suspend point; control moves straight to the returned coroutine. With no
// waiter, the no-op handle gives control back to whoever started or resumed the routine.
std::coroutine_handle<> Scheduler::finished(Handle h) {
    const auto id = h.promise().id;
    Impl::Entry* done = impl_->find(id);
    if (done) {
        done->wait = Wait::Done;
        done->executing = false;
    }
    // The first routine that awaited this one continues at once; any others at the next pass.
    Impl::Entry* first = nullptr;
    // Goes by start order: if routines 3 and 5 wait on this one, 3 continues here and 5 becomes
    // Ready, which only runTimed picks up.
    for (auto oid : impl_->order) {
        Impl::Entry* e = impl_->find(oid);
        if (!e || e->wait != Wait::Routine || e->waitingOn != id || e->stopped || !impl_->ownerAlive(*e)) continue;
        if (!first) {
            first = e;
        } else {
            e->wait = Wait::Ready;
        }
    }
    if (first) {
        first->wait = Wait::Running;
        first->executing = true;
        return first->handle;
    }
    return std::noop_coroutine();
}

void Scheduler::runTimed() {
    // The clocks are read once, so the whole pass is judged by the same values even if a routine
    // changes the time.
    const double now = time().time;
    const double real = time().unscaledTime;
    const auto frame = time().frame;
    impl_->runWhere([&](const Impl::Entry& e) {
        return (e.wait == Wait::Seconds && e.wakeAt <= now) || (e.wait == Wait::RealSeconds && e.wakeAt <= real) || (e.wait == Wait::NextFrame && e.stamp < frame) ||
               e.wait == Wait::Ready;
    });
}

void Scheduler::runAfterStep() {
    const auto steps = time().fixedSteps;
    // A little slack: a sum of float steps must not miss its wake-up by rounding.
    const double now = time().fixedTime + 1e-6;
    impl_->runWhere([&](const Impl::Entry& e) {
        return (e.wait == Wait::NextStep && e.stamp < steps) || (e.wait == Wait::StepTime && e.wakeAt <= now);
    });
}

void Scheduler::runEndOfFrame() {
    impl_->runWhere([](const Impl::Entry& e) { return e.wait == Wait::EndOfFrame; });
}

// A routine that stops its own owner's routines is only marked: it runs on to its next wait or its
// end, and a later sweep destroys it.
void Scheduler::stopOwnedBy(const Behaviour* owner) {
    for (auto& [id, e] : impl_->entries)
        if (e.owner == owner) e.stopped = true;
    impl_->sweep();
}

void Scheduler::stopOwnedByDead() { impl_->sweep(); }

void Scheduler::clear() {
    for (auto& [id, e] : impl_->entries) e.stopped = true;
    // Clearing executing lets the sweep destroy every frame, so this must not be called from
    // inside a routine.
    for (auto& [id, e] : impl_->entries) e.executing = false;
    impl_->sweep();
}

std::size_t Scheduler::count() const {
    std::size_t n = 0;
    for (auto& [id, e] : impl_->entries)
        if (e.wait != Wait::Done && !e.stopped && impl_->ownerAlive(e)) ++n;
    return n;
}

bool Scheduler::done(std::uint64_t id) const {
    auto* e = impl_->find(id);
    // An id without an entry counts as done, since sweep removes entries of ended routines.
    return !e || e->wait == Wait::Done || e->stopped || !impl_->ownerAlive(*e);
}

Routine Routine::promise_type::get_return_object() {
    auto h = std::coroutine_handle<promise_type>::from_promise(*this);
    Scheduler::get().registerRoutine(h);
    return Routine(id);
}

void Routine::promise_type::unhandled_exception() {
    std::string where = owner ? owner->object().path() + " / " + owner->typeName() : std::string("routine");
    try {
        // Rethrown only to learn its type. The exception goes no further, so the routine moves on
        // to its final suspend and its waiters continue as after a normal end.
        throw;
    } catch (const std::exception& ex) {
        log::error(where + ": routine failed: " + ex.what());
    } catch (...) {
        log::error(where + ": routine failed");
    }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    return Scheduler::get().finished(h);
}

bool Routine::done() const { return id_ == 0 || Scheduler::get().done(id_); }

void Routine::await_suspend(std::coroutine_handle<promise_type> h) const { Scheduler::get().waitFor(h, id_); }

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    // Counted from the start of the current frame, not from the moment of the call: at game time
    // 10.0, half a second is due in the first runTimed at 10.5 or later.
    Scheduler::get().waitSeconds(h, time().time + seconds);
}
void WaitRealSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Scheduler::get().waitRealSeconds(h, time().unscaledTime + seconds);
}
void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Scheduler::get().waitNextFrame(h);
}
void NextStep::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Scheduler::get().waitNextStep(h);
}
void WaitStepSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Scheduler::get().waitStepTime(h, time().fixedTime + seconds);
}
void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Scheduler::get().waitEndOfFrame(h);
}

void Behaviour::stopAllRoutines() { Scheduler::get().stopOwnedBy(this); }

}  // namespace pf
