/*
 * Turns a stored choice into a fixed scale, or adapts the scale to how punctually display frames
 * arrive. Each accepted frame feeds a short and a long window; a full short window may lower the
 * scale and a full long one may raise it. Both moves go through Step, which empties the two
 * windows, so frames measured at one scale don't decide the move after it.
 */
#include "platform/graphics/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

std::optional<float> RenderScaleOfChoice(int choice) {
    if (choice < 1 || choice >= kRenderScaleChoices) return std::nullopt;
    return kFixedRenderScales[choice - 1];
}

namespace {
float Limit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.25f, 1.0f) : 1.0f;
}
}  // namespace

AdaptiveRenderScale::AdaptiveRenderScale(float highest, float lowest) {
    SetLimits(highest, lowest);
}

void AdaptiveRenderScale::SetLimits(float highest, float lowest) {
    highest_ = std::max(Limit(highest), Limit(lowest));
    lowest_ = std::min(Limit(highest), Limit(lowest));
    scale_ = highest_;
    Restart();
}

void AdaptiveRenderScale::Restart() {
    drop_ = rise_ = Window{};
    durations_.clear();
}

void AdaptiveRenderScale::Step(float by) {
    // Steps land on the ladder from the highest down, so going down and up again returns to
    // exactly where it was.
    const float steps = std::round((highest_ - scale_) / kStep) + by;
    // With limits 1 and 0.8, a step down from 0.875 gives 0.75, clamped to 0.8. Going up, 1.6
    // steps round to 2, less one, which lands on 0.875 again.
    scale_ = std::clamp(highest_ - steps * kStep, lowest_, highest_);
    Restart();
}

bool AdaptiveRenderScale::Frame(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds >= kStall) return false;
    // The interval comes from the last full drop window; at 1/60 s a frame is late beyond 25 ms.
    const bool late = seconds > interval_ * 1.5;
    drop_.Add(seconds, late);
    rise_.Add(seconds, late);
    durations_.push_back(seconds);
    const float was = scale_;
    if (drop_.seconds >= kDropSeconds) {
        const bool slow = drop_.LateShare() > kDropShare;
        auto middle = durations_.begin() + std::ptrdiff_t(durations_.size() / 2);
        std::nth_element(durations_.begin(), middle, durations_.end());
        interval_ = std::min(*middle, kLongestInterval);
        drop_ = Window{};
        durations_.clear();
        if (slow && scale_ > lowest_) {
            Step(1);
            return scale_ != was;
        }
    }
    if (rise_.seconds >= kRiseSeconds) {
        const bool calm = rise_.LateShare() < kRiseShare;
        rise_ = Window{};
        if (calm && scale_ < highest_) Step(-1);
    }
    return scale_ != was;
}

}  // namespace zorvi
