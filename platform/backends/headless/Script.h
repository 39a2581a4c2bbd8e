// The input script of headless runs: one event per line, each at the input phase of a tick.
//
//   # comment
//   12 down 3 640 360      finger 3 down at pixel (640, 360), origin bottom-left
//   13 move 3 700 360
//   20 up 3
//   30 key escape down     (and "up")
//   40 click /Canvas/Pause Button   a finger on that user-interface object; lifted next tick
//   41 press PATH / release PATH, dump FILE, picture FILE, quit
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvi {

/// One line of an input script.
struct ScriptCommand {
    enum class Kind { Down, Move, Up, Key, Press, Release, Click, Dump, Picture, Quit };
    int64_t tick = 1;  // counted from 1, the first tick of the first scene
    Kind kind = Kind::Quit;
    int finger = 0;
    float x = 0, y = 0;
    bool keyDown = false;
    std::string text;  // key name, object path or file; paths and files run to the end of the line
    int line = 0;
};

/// A parsed script, commands in tick order (file order within a tick).
struct Script {
    std::vector<ScriptCommand> commands;
    int64_t LastTick() const { return commands.empty() ? 0 : commands.back().tick; }
};

/// Parses a script; on a fault returns nothing and sets `error` to "line N: expected ...".
std::optional<Script> ParseScript(const std::string& text, std::string* error);

}  // namespace zorvi
