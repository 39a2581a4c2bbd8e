// Input scripts: one line per input event, each at the input phase of a tick. The same form
// replays a headless run, replays on the desktop, and is what --record writes.
//
//   # comment
//   12 touchDown 3 640 360     an input event in its text form (see platform/input)
//   20 touchUp 3
//   30 keyDown escape
//   40 click /Canvas/Pause Button   script-only: a finger on that object, lifted next tick
//   41 press PATH / release PATH, size W H, dump FILE, picture FILE, quit
//   42 insets LEFT RIGHT TOP BOTTOM   the screen's safe-area insets in pixels (a notch)
//
// Older scripts' "down ID X Y", "move ID X Y", "up ID" and "key NAME down|up" still read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/log/Result.h"

namespace zorvi {

/// The last tick a script may name: far beyond any run (over 500 years at 60 ticks a second),
/// yet clear of overflow in tick arithmetic.
constexpr int64_t kMaxScriptTick = 1'000'000'000'000;
/// The largest finger id a script may use.
constexpr int kMaxScriptFinger = 1'000'000;

/// One line of an input script.
struct ScriptCommand {
    enum class Kind { Event, Press, Release, Click, Size, Insets, Dump, Picture, Quit };
    int64_t tick = 1;  // counted from 1, the first tick of the first scene
    Kind kind = Kind::Quit;
    InputEvent event;           // Event
    int width = 0, height = 0;  // Size
    float insets[4] = {};       // Insets: left, right, top, bottom
    std::string text;           // object path or file; both run to the end of the line
    int line = 0;
};

/// A parsed script, commands in tick order (file order within a tick).
struct Script {
    std::vector<ScriptCommand> commands;
    int64_t LastTick() const { return commands.empty() ? 0 : commands.back().tick; }
    /// The largest finger id of the script's own touch events; -1 without any.
    int LargestFinger() const;
};

/// Parses a script; a fault is at "line N" and says "line N: ...".
Result<Script> ParseScript(const std::string& text);

/// Reads and parses the script in `file`; a fault says "FILE: ..." (unreadable, or the line at
/// fault).
Result<Script> LoadScript(const std::string& file);

}  // namespace zorvi
