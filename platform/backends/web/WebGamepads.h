// The browser's Gamepad API in the engine's terms: each animation frame the page reads every pad,
// and this turns the readings into the same key presses as SDL's game controllers on the desktop.
// Pure logic, so it is tested natively too.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/input/GamepadMap.h"
#include "platform/input/InputEvent.h"

namespace zorvi {

/// One connected pad as navigator.getGamepads() showed it this frame. Values come straight from
/// the page, so anything may be in them (NaN axes, odd indices).
struct PadReading {
    double index = 0;              ///< the Gamepad's `index`
    bool standard = false;         ///< `mapping` is "standard"
    int buttonCount = 0;           ///< buttons.length
    int axisCount = 0;             ///< axes.length
    uint32_t pressed = 0;          ///< bit i: buttons[i] is pressed (the first 32)
    std::array<double, 4> axes{};  ///< axes 0..3; missing ones 0
};

/// Whether the game reads a pad: one with the standard mapping, or one without a mapping whose
/// layout is the standard's plain shape (16 buttons, or 17 with a home button, and 4 axes), which
/// browsers leave unmapped when they do not know the make. Anything else would put its buttons
/// on the wrong keys.
bool PadIsReadable(const PadReading& pad);

class WebGamepads {
public:
    /// Pads beyond this many in one frame are ignored.
    static constexpr int kMaxPads = 8;
    /// Indices outside 0..kMaxIndex are ignored.
    static constexpr int kMaxIndex = 63;

    /// This frame's readings: changes become key events in `out`, and every pad read before but
    /// missing now (unplugged, or no longer readable) lets go of all it held. True when a key
    /// went down.
    bool Update(const std::vector<PadReading>& pads, std::vector<InputEvent>& out);

    /// Lets go of everything every pad holds (the page was hidden or lost the focus). A button or
    /// stick that is still held counts again only once it has been let go, so coming back does
    /// not press it by itself.
    void ReleaseAll(std::vector<InputEvent>& out);

private:
    struct Pad {
        uint32_t pressed = 0;
        std::array<float, 4> axes{};
        // Held when everything was released; ignored until let go.
        uint32_t latchedButtons = 0;
        std::array<bool, 4> latchedAxes{};
    };
    GamepadMapper mapper_;
    std::map<int, Pad> pads_;
};

}  // namespace zorvi
