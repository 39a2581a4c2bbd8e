// Gamepads press the same keys as a desktop player's keyboard, so every back end (SDL's game
// controllers, the browser's Gamepad API) feeds one mapping and the game sees only keys.
//
//   left stick  W A S D          right stick, D-pad  arrow keys
//   A           Space (jump; presses on menus)
//   B           J (small kick) and Backspace (back on menus)
//   X K (shoot)   Y Q (turn)   LB U (jump kick)   RB I (big jump kick)
//   Start, Back Escape (pause; back on the title menus)
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"

namespace zorvi {

/// The buttons of a standard pad, in the layout of an Xbox controller.
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    LeftShoulder,
    RightShoulder,
    Start,
    Back,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight
};
/// Stick axes from -1 to 1, x right and y down (as SDL and the browser both report them).
enum class GamepadAxis { LeftX, LeftY, RightX, RightY };

/// The keys a button presses.
const std::vector<std::string>& GamepadKeys(GamepadButton button);

/// Turns pad changes into key events. A key held by several sources (the D-pad and a stick, or
/// two pads) goes down with the first and up with the last.
class GamepadMapper {
public:
    /// A stick counts as pushed beyond this, and as let go below kRelease.
    static constexpr float kPress = 0.5f;
    static constexpr float kRelease = 0.35f;

    void Button(int pad, GamepadButton button, bool down, std::vector<InputEvent>& out);
    /// Non-finite values count as 0.
    void Axis(int pad, GamepadAxis axis, float value, std::vector<InputEvent>& out);
    /// Releases everything a pad holds (it was unplugged).
    void Remove(int pad, std::vector<InputEvent>& out);

private:
    void Hold(int pad, const std::string& source, const std::string& key, bool down,
              std::vector<InputEvent>& out);
    // pad -> source ("button 3", "axis 0+") -> key, for each press still held.
    std::map<int, std::map<std::string, std::string>> held_;
    std::map<std::string, int> count_;
};

}  // namespace zorvi
