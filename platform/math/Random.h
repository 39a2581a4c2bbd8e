// The run's one seeded random generator. Our own generator and our own range mapping, so that a
// seed gives the same draws on every standard library (desktop and web).
#pragma once

#include <cstdint>

namespace zorvi {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }

    /// Restarts the sequence from `seed`.
    void Seed(uint64_t seed);

    /// A float between the bounds; either bound may come out.
    float Range(float min, float max);

    /// A whole number from `min` (possible) up to `max` (never); `min` when the range is empty.
    int Range(int min, int max);

    /// Next raw 32-bit draw.
    uint32_t Next();

    /// Where the sequence stands: what a replay must restore to draw what the run drew.
    struct State {
        uint64_t state = 0;
        uint64_t increment = 1;  // always odd
        bool operator==(const State&) const = default;
    };
    State GetState() const { return {state_, increment_}; }
    /// Continues from a state GetState gave; an even increment is made odd.
    void SetState(const State& s) {
        state_ = s.state;
        increment_ = s.increment | 1u;
    }

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

}  // namespace zorvi
