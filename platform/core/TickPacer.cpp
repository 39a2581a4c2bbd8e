#include "platform/core/TickPacer.h"

#include <cmath>

namespace zorvi {

TickPacer::TickPacer(double tickSeconds)
    : tickSeconds_(std::isfinite(tickSeconds) && tickSeconds > 0 ? tickSeconds : 1.0 / 60.0) {}

int TickPacer::Advance(double elapsedSeconds) {
    // A clock that runs backwards or reads NaN owes nothing; an endless gap is a long stall.
    if (std::isnan(elapsedSeconds) || elapsedSeconds < 0) elapsedSeconds = 0;
    const double limit = (kMaxCatchUp + 1) * tickSeconds_;
    owed_ += elapsedSeconds < limit ? elapsedSeconds : limit;
    int due = static_cast<int>(owed_ / tickSeconds_);
    if (due >= kMaxCatchUp) {
        owed_ = 0;
        return kMaxCatchUp;
    }
    owed_ -= due * tickSeconds_;
    if (owed_ < 0) owed_ = 0;
    return due;
}

}  // namespace zorvi
