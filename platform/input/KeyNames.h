// The key names the engine knows: what every back end turns its keys into, and what input
// scripts may name.
#pragma once

#include <span>
#include <string_view>

namespace zorvi {

/// Every known key name, lowercase: "a".."z", "0".."9", "f1".."f12", "space", "escape",
/// "return", "tab", "backspace", the arrows "left", "right", "up", "down", modifiers such as
/// "leftshift", the keypad's "keypad0".."keypad9", punctuation such as "-" or "/", and "back",
/// a phone's back gesture.
std::span<const std::string_view> KnownKeyNames();

/// Whether `name` (lowercase) is one of KnownKeyNames().
bool IsKnownKeyName(std::string_view name);

}  // namespace zorvi
