#include "platform/backends/live/LiveLoop.h"

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/core/Engine.h"

namespace zorvi {

LiveLoop::LiveLoop(Engine& engine, LiveHost& host, LiveLoopOptions options)
    : engine_(engine),
      host_(host),
      options_(options),
      pacer_(engine.Clock().fixedRealDelta),
      last_(host.Now()) {
    if (options_.script) options_.script->SetRecorder(options_.recorder);
}

bool LiveLoop::Ended() const {
    return ended_ || engine_.QuitRequested();
}

void LiveLoop::Queue(const InputEvent& event) {
    QueueLiveInput(engine_, options_.recorder, tick_ + 1, event);
}

void LiveLoop::Resize(int width, int height) {
    engine_.SetScreenSize(width, height);
    if (options_.recorder) options_.recorder->Size(tick_ + 1, width, height);
}

void LiveLoop::SetHeld(bool held) {
    held_ = held;
}

void LiveLoop::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // The time away is not owed: no burst of catch-up ticks on return.
    if (!paused) last_ = host_.Now();
    // The game decides what coming back means: running play opens the pause menu.
    engine_.SetApplicationPaused(paused);
}

LiveFrame LiveLoop::Frame() {
    if (Ended()) return LiveFrame::Ended;
    // Away, nothing runs: no tick, no poll.
    if (paused_) return LiveFrame::Paused;
    // Whatever arrives now is taken by the next tick's input phase.
    if (!host_.Poll(*this)) {
        ended_ = true;
        return LiveFrame::Ended;
    }
    const double now = host_.Now();
    const double elapsed = now - last_;
    last_ = now;
    if (held_) {
        // Behind the start screen the first frame is drawn and the game then waits.
        if (!drewHeld_ && host_.CanDraw()) {
            RunTicks(1);
            drewHeld_ = true;
            host_.Swap();
        }
        return Ended() ? LiveFrame::Ended : LiveFrame::Held;
    }
    // Falling behind by more than the pacer's catch-up slows the game down rather than jumping.
    const int due = pacer_.Advance(elapsed);
    if (due <= 0) return LiveFrame::Idle;
    RunTicks(due);
    if (host_.CanDraw()) host_.Swap();
    return Ended() ? LiveFrame::Ended : LiveFrame::Ran;
}

void LiveLoop::RunTicks(int count) {
    ScriptPlayer* script = options_.script;
    for (int i = 0; i < count && !Ended(); ++i) {
        ++tick_;
        if (script) script->BeforeTick(tick_);
        // Only the frame's last tick draws: the others would never be seen.
        engine_.SetDrawing(i == count - 1 && host_.CanDraw());
        engine_.Tick();
        if (script && script->AfterTick(tick_)) ended_ = true;
        if (options_.ticks && tick_ >= *options_.ticks) ended_ = true;
        if (options_.endWithScript && script && !options_.ticks &&
            tick_ > script->GetScript().LastTick())
            ended_ = true;
    }
}

}  // namespace zorvi
