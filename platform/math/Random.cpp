#include "platform/math/Random.h"

namespace zorvi {

// PCG32 (O'Neill): small, fast and well distributed.
void Random::Seed(uint64_t seed) {
    state_ = 0;
    increment_ = (seed << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
}

uint32_t Random::Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Range(float min, float max) {
    // Divide by 2^32 - 1 so that both ends of [0, 1] can occur.
    const double unit = double(Next()) / 4294967295.0;
    return float(double(min) + (double(max) - double(min)) * unit);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    // Lemire's multiply-shift with rejection: unbiased and portable.
    uint64_t m = uint64_t(Next()) * span;
    uint32_t low = uint32_t(m);
    if (low < span) {
        const uint32_t threshold = uint32_t((uint64_t(1) << 32) % span);
        while (low < threshold) {
            m = uint64_t(Next()) * span;
            low = uint32_t(m);
        }
    }
    return int(int64_t(min) + int64_t(m >> 32));
}

}  // namespace zorvi
