/*
 * Turns gamepad buttons and sticks into key-down and key-up events. Button and Axis break a change
 * into named sources and pass each to Hold, which keeps the held presses and the count for each
 * key. Remove lets go through Hold too, so a pad that is unplugged leaves no key down on its
 * account.
 */
#include "platform/input/GamepadMap.h"

#include <cmath>

namespace zorvi {

const std::vector<std::string>& GamepadKeys(GamepadButton button) {
    static const std::map<GamepadButton, std::vector<std::string>> keys = {
        {GamepadButton::A, {"space"}},
        {GamepadButton::B, {"j", "backspace"}},
        {GamepadButton::X, {"k"}},
        {GamepadButton::Y, {"q"}},
        {GamepadButton::LeftShoulder, {"u"}},
        {GamepadButton::RightShoulder, {"i"}},
        {GamepadButton::Start, {"escape"}},
        {GamepadButton::Back, {"escape"}},
        {GamepadButton::DpadUp, {"up"}},
        {GamepadButton::DpadDown, {"down"}},
        {GamepadButton::DpadLeft, {"left"}},
        {GamepadButton::DpadRight, {"right"}},
    };
    static const std::vector<std::string> none;
    auto it = keys.find(button);
    return it == keys.end() ? none : it->second;
}

void GamepadMapper::Hold(int pad, const std::string& source, const std::string& key, bool down,
                         std::vector<InputEvent>& out) {
    auto& mine = held_[pad];
    const bool holding = mine.count(source) > 0;
    // A repeated report ends here, so a source counts once. With D-pad left and the stick both
    // pushed, "left" counts 1, 2, then 1, 0 as they let go: one down, one up.
    if (down == holding) return;
    if (down) {
        mine[source] = key;
        if (count_[key]++ == 0) out.push_back(InputEvent::KeyDown(key));
    } else {
        mine.erase(source);
        if (--count_[key] == 0) out.push_back(InputEvent::KeyUp(key));
    }
}

void GamepadMapper::Button(int pad, GamepadButton button, bool down, std::vector<InputEvent>& out) {
    const std::string source = "button " + std::to_string(int(button));
    // The key is part of the source's name because B presses two keys; under one name the second
    // would look already held.
    for (const std::string& key : GamepadKeys(button))
        Hold(pad, source + " " + key, key, down, out);
}

void GamepadMapper::Axis(int pad, GamepadAxis axis, float value, std::vector<InputEvent>& out) {
    if (!std::isfinite(value)) value = 0;
    static const char* const keys[4][2] = {
        {"a", "d"}, {"w", "s"}, {"left", "right"}, {"up", "down"}};
    const int a = int(axis);
    if (a < 0 || a > 3) return;
    // Both sides are tested each time, so a stick thrown from -1 to 1 in one report releases "a"
    // and presses "d".
    for (int side = 0; side < 2; ++side) {
        const float push = side == 0 ? -value : value;
        const std::string source = "axis " + std::to_string(a) + (side ? "+" : "-");
        const bool holding = held_[pad].count(source) > 0;
        // Hysteresis, so a stick resting near the threshold does not chatter.
        const bool down = holding ? push > kRelease : push > kPress;
        Hold(pad, source, keys[a][side], down, out);
    }
}

void GamepadMapper::Remove(int pad, std::vector<InputEvent>& out) {
    auto it = held_.find(pad);
    if (it == held_.end()) return;
    // A copy, since Hold erases from the pad's own map during the loop.
    const auto sources = it->second;
    for (const auto& [source, key] : sources) Hold(pad, source, key, false, out);
    held_.erase(pad);
}

}  // namespace zorvi
