// Raw input events as the back ends (desktop, web, headless script) deliver them, before a tick
// turns them into touch phases, key edges and axes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace zorvi {

/// The kinds of raw event a back end can queue.
enum class InputEventType { TouchDown, TouchMove, TouchUp, TouchCancel, KeyDown, KeyUp, FocusLost };

/// One raw event: touches carry a finger id and a pixel position (origin bottom-left, y up),
/// keys a lowercase name ("a", "space", "left", "escape", "f11", ...).
struct InputEvent {
    InputEventType type = InputEventType::FocusLost;  ///< what happened
    int fingerId = 0;                                 ///< touch events only; the mouse is finger 0
    glm::vec2 position{0.0f};                         ///< touch down and move only, in pixels
    std::string key;                                  ///< key events only
    /// Touch events only: a virtual finger that a key puts on an on-screen control. It presses
    /// the control like a finger but is never counted as a touch; it has no text form, since
    /// recordings keep the keys that made it.
    bool keyFinger = false;

    /// A finger touching the screen at (x, y).
    static InputEvent TouchDown(int fingerId, float x, float y);
    /// A finger that is down moving to (x, y).
    static InputEvent TouchMove(int fingerId, float x, float y);
    /// A finger lifted.
    static InputEvent TouchUp(int fingerId);
    /// A finger taken away by the system (not lifted by the user).
    static InputEvent TouchCancel(int fingerId);
    /// A key pressed; repeats of a held key are harmless.
    static InputEvent KeyDown(std::string name);
    /// A key released.
    static InputEvent KeyUp(std::string name);
    /// The window lost focus or the page was hidden.
    static InputEvent FocusLost();
    /// This touch event as a key's virtual finger.
    InputEvent AsKeyFinger() const {
        InputEvent e = *this;
        e.keyFinger = true;
        return e;
    }

    /// Field-wise equality, for replays and tests.
    bool operator==(const InputEvent& other) const = default;
};

/// One-line text form for logs and replays, e.g. "touchDown 3 120.5 300", "keyUp space",
/// "focusLost". Positions are written with enough digits to read back exactly.
std::string FormatInputEvent(const InputEvent& event);

/// Reads the text form back; on a malformed line returns nothing and, if `error` is given,
/// says what was wrong. Surrounding white space is allowed, anything else extra is not.
std::optional<InputEvent> ParseInputEvent(std::string_view line, std::string* error = nullptr);

/// Whether `name` can be a key name: 1 to 32 printable characters without white space.
bool IsValidKeyName(std::string_view name);

}  // namespace zorvi
