// The loop of a live run, shared by the desktop window and the browser page: each display frame
// polls the runner's events, runs the whole fixed ticks the real clock owes (at most
// TickPacer::kMaxCatchUp), plays a script and records the input at the ticks that take them,
// draws the last tick of the frame and swaps. Each runner brings its own clock, poll and swap.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/TickPacer.h"
#include "platform/input/InputEvent.h"

namespace zorvi {

class Engine;
class LiveLoop;
class ScriptPlayer;
class ScriptRecorder;

/// What a live runner gives its loop.
class LiveHost {
public:
    virtual ~LiveHost() = default;
    /// Seconds on a clock that never goes back; any origin.
    virtual double Now() = 0;
    /// Hands what arrived since the last frame to `loop` (`Queue`, `Resize`); false when the
    /// player closed the window.
    virtual bool Poll(LiveLoop& loop) = 0;
    /// Whether there is anything to draw with now (a lost GL context has nothing).
    virtual bool CanDraw() { return true; }
    /// Shows the frame's picture; called after every frame that ran ticks, when it can draw.
    virtual void Swap() = 0;
};

struct LiveLoopOptions {
    /// The run ends after this tick.
    std::optional<int64_t> ticks;
    /// Without a tick count, whether the script's end (a tick after its last line) ends the run,
    /// as headless runs end; otherwise play goes on live after it.
    bool endWithScript = false;
    /// Plays its input at its ticks (not owned; null for none).
    ScriptPlayer* script = nullptr;
    /// Writes every event queued, the script's included, at the tick that takes it (not owned).
    ScriptRecorder* recorder = nullptr;
};

/// What one display frame did.
enum class LiveFrame {
    Ran,     ///< ran one or more ticks
    Idle,    ///< no tick was due yet
    Held,    ///< held behind a start screen
    Paused,  ///< the application is away
    Ended,   ///< the run is over: the game or the script quit, the tick count ran out, or the
             ///< window was closed
};

class LiveLoop {
public:
    /// Takes over after the boot tick (tick 0); the clock counts from now.
    LiveLoop(Engine& engine, LiveHost& host, LiveLoopOptions options = {});

    /// One display frame.
    LiveFrame Frame();

    /// Hands an event to the engine for the next tick's input phase, and to the recording.
    void Queue(const InputEvent& event);
    /// The screen became `width` x `height` pixels before the next tick.
    void Resize(int width, int height);

    /// Behind a start screen (the page's tap to start): the first frame is drawn and nothing
    /// more ticks until let go; the time held is not owed.
    void SetHeld(bool held);
    /// The application went away or came back: the game's application step runs, nothing is
    /// polled or ticked while it is away, and the time away is not owed.
    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return paused_; }
    /// The time since the last frame is not owed: a loop that was left alone (another game was
    /// shown meanwhile) goes on from now, without a burst of catch-up ticks.
    void Resync() { last_ = host_.Now(); }

    bool Ended() const;
    /// The last tick run (0 before the first after the boot tick).
    int64_t LastTick() const { return tick_; }

private:
    void RunTicks(int count);

    Engine& engine_;
    LiveHost& host_;
    LiveLoopOptions options_;
    TickPacer pacer_;
    double last_;
    int64_t tick_ = 0;
    bool held_ = false;
    bool drewHeld_ = false;
    bool paused_ = false;
    bool ended_ = false;
};

}  // namespace zorvi
