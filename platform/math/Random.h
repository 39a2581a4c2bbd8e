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

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

}  // namespace zorvi
