// The engine object: made and ended, its screen and time scale, and the
// guarded calls hosts and services make into components.
#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/EngineInternal.h"

namespace zorvi {

// The seed is read from config_, not from the moved-from parameter; this relies on config_ being
// declared before random_.
Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    clock_.fixedRealDelta = config_.realFrameTime;
}

Engine::~Engine() {
    // Sequences first: their frames may hold references into objects.
    for (RunningSequence& s : sequences_)
        if (s.handle) s.handle.destroy();
    // The lists of raw pointers are emptied before objects_ lets go of the objects, and locals_
    // goes last, so what it holds outlives them.
    sequences_.clear();
    updaters_.clear();
    toStart_.clear();
    components_.clear();
    tagged_.clear();
    objects_.clear();
    templateNodes_.clear();
    templates_.clear();
    locals_.clear();
}

std::shared_ptr<void>& Engine::LocalSlot(const std::type_info& type) {
    // The first request for a type creates an empty slot, which the caller fills through the
    // reference.
    return locals_[std::type_index(type)];
}

Engine& EngineOf(GameContext& game) {
    return static_cast<Engine&>(game);
}

void Engine::SetHostAction(const std::string& action, std::function<void()> handler) {
    // An empty handler withdraws the action, so AskHost returns false for it again.
    if (handler)
        hostActions_[action] = std::move(handler);
    else
        hostActions_.erase(action);
}

bool Engine::AskHost(const std::string& action) {
    const auto it = hostActions_.find(action);
    if (it == hostActions_.end()) return false;
    it->second();
    return true;
}

void Engine::SetTimeScale(float scale) {
    // NaN, infinity and negative scales all become 0, which stops game time.
    clock_.timeScale = std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

RunState Engine::SaveRunState() const {
    RunState state;
    state.clock = clock_;
    state.realTimeCarry = realTimeCarry_;
    state.gameTimeCarry = gameTimeCarry_;
    state.random = random_.GetState();
    return state;
}

void Engine::RestoreRunState(const RunState& state) {
    // The length of a tick is the engine's own, never a saved one.
    const double fixedRealDelta = clock_.fixedRealDelta;
    clock_ = state.clock;
    clock_.fixedRealDelta = fixedRealDelta;
    realTimeCarry_ = state.realTimeCarry;
    gameTimeCarry_ = state.gameTimeCarry;
    random_.SetState(state.random);
}

void Engine::SetScreenSize(int width, int height) {
    screen_.width = std::max(1, width);
    screen_.height = std::max(1, height);
    // The inset limits depend on the size. Going from 1000 to 400 wide cuts a left inset of 200 to
    // 100, and widening again does not bring it back.
    SetSafeInsets(screen_.safe);
}

void Engine::SetSafeInsets(const SafeInsets& insets) {
    const auto clean = [](float v, float most) {
        // Infinity gives 0, not the limit.
        return std::isfinite(v) ? std::clamp(v, 0.0f, most) : 0.0f;
    };
    const float w = float(screen_.width) * 0.25f;
    const float h = float(screen_.height) * 0.25f;
    // All four values are worked out before the assignment, which matters because SetScreenSize
    // passes screen_.safe itself as the insets.
    screen_.safe = {clean(insets.left, w), clean(insets.right, w), clean(insets.top, h),
                    clean(insets.bottom, h)};
}

Vec2 Engine::ScreenPointOf(const Object& object) const {
    CheckNotDeparted(&object, "Engine::ScreenPointOf");
    Vec2 point;
    // Services are asked in the order they were added, and the first that lays the object out
    // decides; otherwise the object's own x and y are used.
    for (Subsystem* s : subsystems_)
        if (s->ScreenPointOf(object, point)) return point;
    const Vec3 p = object.Position();
    return Vec2(p.x, p.y);
}

LogContext Engine::StepContext(const Component& component, const char* step) {
    return {&component, step, &detail::DescribeStep};
}

void Engine::Guard(Component& component, const char* step, const std::function<void()>& f) {
    // Comes before Call, which would use the component; the check itself compares only its
    // address.
    CheckNotDeparted(&component, "Engine::Guard");
    Call(component, step, f);
}

}  // namespace zorvi
