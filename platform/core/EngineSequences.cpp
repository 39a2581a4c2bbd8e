// Timed sequences: their waits, their failures, and running those whose wait has elapsed.
#include "platform/core/Engine.h"

#include <cmath>

#include "platform/core/EngineInternal.h"

namespace zorvi {

// Records on the promise what RunSequences must see before it resumes the sequence: a clock value
// in until, or a tick number. A wait of 0.5 begun at game time 2.0 stores 2.5; NextFrame asked for
// in tick 7 stores 8.
void detail::BeginWait(Sequence::promise_type& sequence, Wait::Kind kind, double seconds) {
    Engine& e = *sequence.engine;
    Wait& wait = sequence.wait;
    wait.kind = kind;
    // Only NaN is changed, to 0, since a comparison with it is false and the wait would not end. A
    // negative wait is already over, and one of positive infinity does not fall due.
    if (!std::isfinite(seconds) || seconds < 0) seconds = std::isnan(seconds) ? 0 : seconds;
    switch (kind) {
        case Wait::Kind::GameSeconds:
            wait.until = e.clock_.gameTime + seconds;
            break;
        case Wait::Kind::RealSeconds:
            wait.until = e.clock_.realTime + seconds;
            break;
        case Wait::Kind::EndOfFrame:
            // Asked for during the end-of-frame step itself: the end of the next frame.
            wait.tick = uint64_t(e.clock_.tick + (e.inEndOfFrame_ ? 1 : 0));
            break;
        case Wait::Kind::NextFrame:
            wait.tick = uint64_t(e.clock_.tick + 1);
            break;
        case Wait::Kind::None:
            break;
    }
}

// Runs while the exception is being handled, so the bare throw brings it back to be sorted by
// type. Returning normally takes the coroutine to its end, where the code that resumed it sees
// done() and destroys it.
void Sequence::promise_type::unhandled_exception() {
    std::string why = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
    }
    if (engine) engine->Log().Error("a timed sequence failed and was ended: " + why);
    wait.kind = Wait::Kind::None;
}

void Engine::StartSequence(Component& owner, Sequence sequence) {
    CheckNotDeparted(&owner, "Engine::StartSequence");
    Sequence::Handle h = sequence.Release();
    if (!h) return;
    // Must be set before the first resume, because BeginWait reads the clocks through it.
    h.promise().engine = this;
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    sequences_.push_back({h, owner.weak_from_this()});
}

void Engine::RunSequences(bool endOfFrame) {
    inEndOfFrame_ = endOfFrame;
    const uint64_t tick = uint64_t(clock_.tick);
    // Indexed, with size() read afresh on each round, because a resumed sequence may start another
    // and push_back may move the elements. For the same reason finished entries are only emptied
    // here and are erased after the loop.
    for (size_t i = 0; i < sequences_.size(); ++i) {
        Sequence::Handle h = sequences_[i].handle;
        if (!h) continue;
        // The locked pointer keeps the owner alive while its sequence runs.
        auto owner = sequences_[i].owner.lock();
        if (!owner || owner->gone_) {
            h.destroy();
            sequences_[i].handle = {};
            continue;
        }
        const Wait& w = h.promise().wait;
        bool due = false;
        switch (w.kind) {
            case Wait::Kind::GameSeconds:
                // The tolerance lets a clock summed from frame times fall a hair short of the
                // target without costing another frame.
                due = !endOfFrame && clock_.gameTime >= w.until - detail::kWaitTolerance;
                break;
            case Wait::Kind::RealSeconds:
                due = !endOfFrame && clock_.realTime >= w.until - detail::kWaitTolerance;
                break;
            case Wait::Kind::NextFrame:
                due = !endOfFrame && tick >= w.tick;
                break;
            case Wait::Kind::EndOfFrame:
                due = endOfFrame && tick >= w.tick;
                break;
            case Wait::Kind::None:
                due = true;
                break;
        }
        if (!due) continue;
        {
            Log::Scope scope(log_, StepContext(*owner, "sequence"));
            h.resume();
        }
        if (h.done()) {
            h.destroy();
            sequences_[i].handle = {};
        }
    }
    std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
    inEndOfFrame_ = false;
}

}  // namespace zorvi
