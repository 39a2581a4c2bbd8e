/*
 * Compares each frame's pad readings with the state kept per pad index and passes the result to
 * one shared mapper, which writes the key events. Update selects usable readings, removes pads
 * that have gone, then feeds buttons and axes. ReleaseAll latches whatever is held, and Update
 * hides a latched control until a reading shows it let go.
 */
#include "platform/backends/web/WebGamepads.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zorvi {

namespace {

// The standard mapping's button indices; the rest (triggers, stick clicks, home) press nothing.
std::optional<GamepadButton> StandardButton(int index) {
    switch (index) {
        case 0:
            return GamepadButton::A;
        case 1:
            return GamepadButton::B;
        case 2:
            return GamepadButton::X;
        case 3:
            return GamepadButton::Y;
        case 4:
            return GamepadButton::LeftShoulder;
        case 5:
            return GamepadButton::RightShoulder;
        case 8:
            return GamepadButton::Back;
        case 9:
            return GamepadButton::Start;
        case 12:
            return GamepadButton::DpadUp;
        case 13:
            return GamepadButton::DpadDown;
        case 14:
            return GamepadButton::DpadLeft;
        case 15:
            return GamepadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

constexpr int kButtons = 16;
// The order must match PadReading::axes, since Update uses one index for both.
constexpr GamepadAxis kAxes[4] = {GamepadAxis::LeftX, GamepadAxis::LeftY, GamepadAxis::RightX,
                                  GamepadAxis::RightY};

// std::clamp passes NaN through, so the finite check must come first; infinities also read as
// centred.
float Clean(double v) {
    if (!std::isfinite(v)) return 0;
    return float(std::clamp(v, -1.0, 1.0));
}

}  // namespace

bool PadIsReadable(const PadReading& pad) {
    if (pad.standard) return true;
    return (pad.buttonCount == 16 || pad.buttonCount == 17) && pad.axisCount == 4;
}

bool WebGamepads::Update(const std::vector<PadReading>& readings, std::vector<InputEvent>& out) {
    // `out` may already hold events, so the result looks only from here on.
    const size_t first = out.size();
    std::map<int, const PadReading*> seen;
    for (const PadReading& r : readings) {
        if (int(seen.size()) >= kMaxPads) break;
        // NaN would pass both comparisons, and casting it to int is undefined, so it is ruled out
        // first.
        if (!std::isfinite(r.index) || r.index < 0 || r.index > kMaxIndex) continue;
        if (!PadIsReadable(r)) continue;
        seen.emplace(int(r.index), &r);  // a repeated index keeps its first reading
    }
    for (auto it = pads_.begin(); it != pads_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        mapper_.Remove(it->first, out);
        // Erasing the entry drops its latches as well; a pad that comes back starts afresh.
        it = pads_.erase(it);
    }
    for (const auto& [index, r] : seen) {
        Pad& pad = pads_[index];
        // With latches 0b101 and a reading of 0b100, bit 0 has been let go and unlatches, while
        // bit 2 stays hidden.
        pad.latchedButtons &= r->pressed;
        const uint32_t pressed = r->pressed & ~pad.latchedButtons;
        for (int b = 0; b < kButtons; ++b) {
            const auto button = StandardButton(b);
            const uint32_t bit = 1u << b;
            if (!button || (pressed & bit) == (pad.pressed & bit)) continue;
            mapper_.Button(index, *button, (pressed & bit) != 0, out);
        }
        pad.pressed = pressed;
        for (int a = 0; a < 4; ++a) {
            float v = Clean(r->axes[size_t(a)]);
            if (pad.latchedAxes[size_t(a)] && std::fabs(v) < GamepadMapper::kRelease)
                pad.latchedAxes[size_t(a)] = false;
            if (pad.latchedAxes[size_t(a)]) v = 0;
            pad.axes[size_t(a)] = v;
            mapper_.Axis(index, kAxes[a], v, out);
        }
    }
    return std::any_of(out.begin() + std::ptrdiff_t(first), out.end(),
                       [](const InputEvent& e) { return e.type == InputEventType::KeyDown; });
}

void WebGamepads::ReleaseAll(std::vector<InputEvent>& out) {
    for (auto& [index, pad] : pads_) {
        // The entry stays in `pads_` because the latches live there.
        mapper_.Remove(index, out);
        // Added to older latches, so a second call before the next Update loses none. Must precede
        // the reset of `pressed`.
        pad.latchedButtons |= pad.pressed;
        pad.pressed = 0;
        for (int a = 0; a < 4; ++a) {
            if (std::fabs(pad.axes[size_t(a)]) >= GamepadMapper::kRelease)
                pad.latchedAxes[size_t(a)] = true;
            pad.axes[size_t(a)] = 0;
        }
    }
}

}  // namespace zorvi
