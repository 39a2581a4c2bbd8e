// Timed sequences: game steps written as straight-line code with waits.
//
//   Sequence Door::OpenTime() {
//       open = true;
//       co_await WaitForSeconds(1.5f);
//       open = false;
//   }
//   ... StartSequence(OpenTime());
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace zorvi::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace zorvi::coro
#else
#include <experimental/coroutine>
namespace zorvi::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace zorvi::coro
#endif

#include <cstdint>
#include <utility>

namespace zorvi {

class Engine;

/// What a suspended sequence waits for.
struct Wait {
    enum class Kind { None, GameSeconds, RealSeconds, EndOfFrame, NextFrame };
    Kind kind = Kind::None;
    double until = 0;   // clock reading from which the wait has elapsed
    uint64_t tick = 0;  // for frame waits: the tick in (or after) which to continue
};

/// A timed sequence; made by a coroutine function, run by Component::StartSequence.
class Sequence {
public:
    struct promise_type {
        Wait wait;
        Engine* engine = nullptr;  // the engine that runs it, set as it starts
        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Sequence(Handle handle) : handle_(handle) {}
    Handle handle_;
};

namespace detail {
/// Fills in the wait from the clocks of the engine that runs the sequence; defined by the
/// scheduler.
void BeginWait(Sequence::promise_type& sequence, Wait::Kind kind, double seconds);

struct WaitAwaiter {
    Wait::Kind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) { BeginWait(h.promise(), kind, seconds); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time (stands still while the time scale is 0).
inline detail::WaitAwaiter WaitForSeconds(double seconds) {
    return {Wait::Kind::GameSeconds, seconds};
}
/// Waits `seconds` of real time.
inline detail::WaitAwaiter WaitForRealSeconds(double seconds) {
    return {Wait::Kind::RealSeconds, seconds};
}
/// Waits for the end of the current frame (after drawing).
inline detail::WaitAwaiter WaitForEndOfFrame() {
    return {Wait::Kind::EndOfFrame, 0};
}
/// Waits for the next frame (continues after that frame's per-frame steps).
inline detail::WaitAwaiter WaitForNextFrame() {
    return {Wait::Kind::NextFrame, 0};
}

}  // namespace zorvi
