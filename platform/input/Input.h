// The per-tick input state. Back ends queue raw events whenever they arrive; once per tick
// BeginTick turns everything queued so far into touch phases, key edges and axes, so every reader
// in the tick sees the same picture.
//
// Rules worth knowing:
// - Each finger and each key changes between up and down at most once per tick. An event that
//   would change it a second time (a tap whose down and up land in the same tick, a key pressed
//   and released between two ticks) is kept, with every later event of that finger or key, for
//   the next tick. So a quick tap shows as began in one tick and ended in the next, and a quick
//   key press is held for one tick.
// - Moves within a tick are merged: a touch is moved when its position at the end of this tick
//   differs from the end of the previous one. A touch that began is "began" in its first tick
//   whatever it did within it, with its latest position and a zero delta.
// - Ignored safely: a second down of a finger that is down, a move, up or cancel of a finger
//   that is not down, a negative finger id, a non-finite position, an invalid key name, downs
//   beyond kMaxTouches fingers or kMaxKeys keys.
// - focusLost cancels every touch and releases every key (each under the rule above).
// - A release is never dropped, however many events come. Waiting moves of a finger fold into
//   its latest one. A finger or key with more than kMaxChangesWaiting changes waiting, and every
//   finger and key in a tick that brings more than kMaxQueuedEvents events, collapses to what it
//   ends as: down or up, with one press kept when it went down and up again (a tap still taps).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/InputEvent.h"

namespace zorvi {

/// Where a touch is in its life during the current tick.
enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// One touch of the current tick. The mouse is finger 0 where there is no touch screen.
struct Touch {
    int fingerId = -1;              ///< the back end's id, stable while the finger is down
    glm::vec2 position{0.0f};       ///< pixels, origin bottom-left, y up
    glm::vec2 deltaPosition{0.0f};  ///< change since the previous tick; zero when it began
    TouchPhase phase = TouchPhase::Cancelled;  ///< see TouchPhase
    bool keyFinger = false;  ///< a key's virtual finger (in Pointers() only, never a touch)
};

/// Cursor lock requests; the desktop honours them, the web ignores them.
enum class CursorLockMode { None, Locked, Confined };

/// Input sampled once per tick from queued raw events.
class Input {
public:
    /// Fingers kept at once; further downs are ignored until one lifts.
    static constexpr std::size_t kMaxTouches = 10;
    /// Keys' virtual fingers kept at once, apart from the real ones.
    static constexpr std::size_t kMaxKeyFingers = 16;
    /// Keys held at once; further downs are ignored.
    static constexpr std::size_t kMaxKeys = 64;
    /// Events that may wait in order; past them every finger and key collapses (see above).
    static constexpr std::size_t kMaxQueuedEvents = 65536;
    /// Downs, ups and cancels of one finger, or changes of one key, that may wait in order; past
    /// them it collapses. So a storm's releases take effect within this many ticks.
    static constexpr std::size_t kMaxChangesWaiting = 8;
    /// Presses of fingers or keys that end up as they began, kept by a collapse; the rest (more
    /// separate fingers or keys than anyone has) are dropped and counted.
    static constexpr std::size_t kMaxPressesKept = 256;
    /// Speed of the smoothed axes, in units per second of real time.
    static constexpr double kAxisSpeed = 3.0;

    /// Keeps a raw event for the next BeginTick (key names are lowered to lowercase).
    void Queue(const InputEvent& event);
    /// Hears every event handed to Queue, kept or not (the recording of a fight); empty for
    /// none. One listener at a time.
    void SetQueueListener(std::function<void(const InputEvent&)> listener) {
        queueListener = std::move(listener);
    }
    /// Applies the queued events and computes this tick's state; `realDeltaSeconds` (unscaled,
    /// normally 1/60) drives the smoothed axes. Negative or non-finite deltas count as 0.
    void BeginTick(double realDeltaSeconds);
    /// Forgets every touch, key, axis and queued event (cursor requests stay).
    void Reset();

    /// Number of touches in this tick's list, ended and cancelled ones included. Real fingers
    /// only: keys are for desktop players and are never touches.
    int TouchCount() const { return static_cast<int>(touches.size()); }
    /// The touch at `index` in order of first contact; a touch with finger id -1 if out of range.
    const Touch& GetTouch(int index) const;
    /// This tick's touches (real fingers) in order of first contact.
    const std::vector<Touch>& Touches() const { return touches; }

    /// Everything that presses on-screen controls this tick: the touches and the keys' virtual
    /// fingers, in order of first contact. What the user interface dispatches.
    const std::vector<Touch>& Pointers() const { return pointers; }
    /// Number of pointers, ended and cancelled ones included.
    int PointerCount() const { return static_cast<int>(pointers.size()); }
    /// The pointer at `index`; a touch with finger id -1 if out of range.
    const Touch& GetPointer(int index) const;

    /// Whether the key is held in this tick.
    bool GetKey(std::string_view name) const;
    /// Whether the key went down in this tick.
    bool GetKeyDown(std::string_view name) const;
    /// Whether the key went up in this tick.
    bool GetKeyUp(std::string_view name) const;
    /// Whether any key is held or any touch (the mouse included) is down in this tick.
    bool AnyKey() const;
    /// Whether any key went down or any touch began in this tick.
    bool AnyKeyDown() const;

    /// -1, 0 or 1 for "Horizontal" (a/d, left/right) or "Vertical" (s/w, down/up); both
    /// directions held read 0; unknown axes read 0.
    float GetAxisRaw(std::string_view axis) const;
    /// The smoothed axis: moves towards the raw value at kAxisSpeed per second of real time and
    /// snaps to 0 in the tick in which the raw value turns against it.
    float GetAxis(std::string_view axis) const;

    /// Requests a cursor lock mode from the platform.
    void SetCursorLockMode(CursorLockMode mode) { cursorLockMode = mode; }
    /// The requested cursor lock mode.
    CursorLockMode GetCursorLockMode() const { return cursorLockMode; }
    /// Requests the cursor shown or hidden.
    void SetCursorVisible(bool visible) { cursorVisible = visible; }
    /// Whether the cursor is requested visible.
    bool IsCursorVisible() const { return cursorVisible; }

    /// Events refused since the start (invalid, over a cap, or presses past kMaxPressesKept).
    std::size_t DroppedEventCount() const { return droppedEvents; }
    /// Events waiting for the next tick, carried-over ones included.
    std::size_t PendingEventCount() const { return pending.size(); }

private:
    struct TrackedTouch {
        int fingerId = 0;
        glm::vec2 position{0.0f};
        glm::vec2 previousPosition{0.0f};
        bool began = false;
        bool lifted = false;
        bool cancelled = false;
        bool keyFinger = false;
    };
    struct KeyState {
        bool held = false;
        bool down = false;
        bool up = false;
    };
    struct Axis {
        const char* name;
        const char* negativeKeys[2];
        const char* positiveKeys[2];
        float raw = 0.0f;
        double value = 0.0;
    };
    // Waiting events past which the queue is compacted; after that, twice what it kept.
    static constexpr std::size_t kCompactEvery = 1024;
    // Per-tick bookkeeping of which fingers and keys already changed or are held back.
    struct TickLedger;

    // Bounds what waits: folds superseded moves and, past kMaxQueuedEvents, collapses.
    void Compact();
    // Whether a finger or key has more than kMaxChangesWaiting changes waiting.
    bool OverChangeBudget() const;
    // Rewrites the waiting events as each finger's and key's outcome (see the rules above).
    void Collapse();
    void Apply(InputEvent& event, TickLedger& ledger);
    void ApplyTouchDown(InputEvent& event, TickLedger& ledger);
    void ApplyTouchEnd(InputEvent& event, TickLedger& ledger);
    void ApplyKey(InputEvent& event, TickLedger& ledger);
    TrackedTouch* FindTracked(int fingerId, bool keyFinger);
    const KeyState* FindKey(std::string_view name) const;
    const Axis* FindAxis(std::string_view axis) const;
    void UpdateAxes(double realDeltaSeconds);

    std::vector<InputEvent> pending;
    std::size_t compactAt = kCompactEvery;
    bool overflowed = false;  // this tick's events went past kMaxQueuedEvents
    std::vector<TrackedTouch> tracked;
    std::vector<Touch> touches;
    std::vector<Touch> pointers;
    std::map<std::string, KeyState, std::less<>> keys;
    std::array<Axis, 2> axes{
        {{"Horizontal", {"a", "left"}, {"d", "right"}}, {"Vertical", {"s", "down"}, {"w", "up"}}}};
    CursorLockMode cursorLockMode = CursorLockMode::None;
    bool cursorVisible = true;
    std::size_t droppedEvents = 0;
    std::function<void(const InputEvent&)> queueListener;
};

/// Readable name of a phase ("began", "moved", ...), for logs and dumps.
const char* TouchPhaseName(TouchPhase phase);

}  // namespace zorvi
