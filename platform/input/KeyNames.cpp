#include "platform/input/KeyNames.h"

#include <algorithm>

namespace zorvi {

namespace {
// Spelled as a desktop key name reads once lowered and stripped of spaces ("Left Shift" is
// "leftshift"), so the desktop needs no table of its own. "back" is a phone's back gesture or
// button (the page's history step, SDL's AC Back).
constexpr std::string_view kNames[] = {
    "a",        "b",         "c",          "d",           "e",         "f",       "g",
    "h",        "i",         "j",          "k",           "l",         "m",       "n",
    "o",        "p",         "q",          "r",           "s",         "t",       "u",
    "v",        "w",         "x",          "y",           "z",         "0",       "1",
    "2",        "3",         "4",          "5",           "6",         "7",       "8",
    "9",        "f1",        "f2",         "f3",          "f4",        "f5",      "f6",
    "f7",       "f8",        "f9",         "f10",         "f11",       "f12",     "space",
    "escape",   "return",    "tab",        "backspace",   "delete",    "insert",  "home",
    "end",      "pageup",    "pagedown",   "left",        "right",     "up",      "down",
    "capslock", "leftshift", "rightshift", "leftctrl",    "rightctrl", "leftalt", "rightalt",
    "keypad0",  "keypad1",   "keypad2",    "keypad3",     "keypad4",   "keypad5", "keypad6",
    "keypad7",  "keypad8",   "keypad9",    "keypadenter", "keypad+",   "keypad-", "keypad*",
    "keypad/",  "keypad.",   "-",          "=",           "[",         "]",       ";",
    "'",        ",",         ".",          "/",           "\\",        "`",       "back",
};
}  // namespace

std::span<const std::string_view> KnownKeyNames() {
    return kNames;
}

bool IsKnownKeyName(std::string_view name) {
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace zorvi
