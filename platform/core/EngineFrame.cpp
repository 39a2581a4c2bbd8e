// The frame: the clocks, the tick's steps in their fixed order, and the start, per-frame and
// contact steps of components.
#include "platform/core/Engine.h"

#include "platform/core/EngineInternal.h"

namespace zorvi {

namespace {
// Compensated summation: a plain running sum of 1/60 drifts by microseconds over a day of
// ticks, more than the tolerance of a wait; this one stays within a rounding of the true sum.
void AddCompensated(double& sum, double& carry, double x) {
    const double y = x - carry;
    const double t = sum + y;
    carry = (t - sum) - y;
    sum = t;
}
}  // namespace

void Engine::AdvanceClocks() {
    ++clock_.tick;
    clock_.realDeltaTime = clock_.fixedRealDelta;
    clock_.deltaTime = clock_.realDeltaTime * clock_.timeScale;
    AddCompensated(clock_.realTime, realTimeCarry_, clock_.realDeltaTime);
    AddCompensated(clock_.gameTime, gameTimeCarry_, clock_.deltaTime);
}

void Engine::Tick() {
    AdvanceClocks();
    input_.BeginTick(clock_.realDeltaTime);
    for (Subsystem* s : subsystems_) s->InputPhase(*this);
    // Before events and contacts, so that nothing reaches a component that has not started.
    RunStartPhase();
    inUiEvents_ = true;
    for (Subsystem* s : subsystems_) s->UiEventsPhase(*this);
    inUiEvents_ = false;
    if (clock_.deltaTime > 0)
        for (Subsystem* s : subsystems_) s->PhysicsPhase(*this);
    RunUpdatePhase();
    RunSequences(false);
    RequestDueDestroys();
    if (drawing_)
        for (Subsystem* s : subsystems_) s->DrawPhase(*this);
    RunSequences(true);
    RunDeferredDestroys();
    RunSceneLoad();
    for (Subsystem* s : subsystems_) s->EndOfTick(*this);
}

void Engine::RunStartPhase() {
    // Only what existed when the phase began: later arrivals start next frame. Those still
    // waiting (not awake, or switched off) keep their places, in creation order.
    walkingLists_ = true;
    const size_t count = toStart_.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        Component* c = toStart_[i];
        if (!c || c->started_ || c->gone_) continue;
        if (!c->awoken_ || !c->IsActiveAndEnabled()) {
            toStart_[kept++] = c;
            continue;
        }
        c->started_ = true;
        if (c->steps_ & kStepStart) Call(*c, "Start", [c] { c->Start(); });
    }
    toStart_.erase(toStart_.begin() + std::ptrdiff_t(kept),
                   toStart_.begin() + std::ptrdiff_t(count));
    walkingLists_ = false;
}

void Engine::RunUpdatePhase() {
    walkingLists_ = true;
    const size_t count = updaters_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = updaters_[i];
        if (!c || !c->started_ || c->gone_ || !c->IsActiveAndEnabled()) continue;
        Call(*c, "Update", [c] { c->Update(); });
    }
    walkingLists_ = false;
}

void Engine::SendCollision(Component& c, const Collision& collision, bool begin) {
    CheckNotDeparted(&c, "Engine::SendCollision");
    // Nothing reaches a component before its start step has run.
    if (!c.started_ || c.gone_) return;
    if (begin)
        Call(c, "OnCollisionBegin", [&] { c.OnCollisionBegin(collision); });
    else
        Call(c, "OnCollisionEnd", [&] { c.OnCollisionEnd(collision); });
}

}  // namespace zorvi
