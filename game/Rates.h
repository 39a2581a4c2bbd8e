// Rates per second as intervals, for every game folder that turns one into the other.
#pragma once

#include <limits>

namespace zorvi {

/// The interval of a rate per second: positive infinity for exactly 0 (never again), else 1 / s.
inline float OneDivideBy(float s) {
    return s == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / s;
}

}  // namespace zorvi
