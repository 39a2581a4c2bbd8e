#pragma once

#include <string>

namespace zorvi {

// Kinds of input the window reports, free of SDL types.
enum class SdlInputKind {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    KeyDown,
    KeyUp,
    FocusLost,
    Resize,
    Quit,
};

// One input event. Positions are drawable pixels with the origin at the BOTTOM-left; for Resize
// x and y hold the new drawable width and height.
struct SdlInputEvent {
    SdlInputKind kind = SdlInputKind::Quit;  // what happened
    int finger = -1;  // 0 for the mouse's left button, >= 1 for real touches, -1 otherwise
    float x = 0.0f;   // pixels from the left (or new width for Resize)
    float y = 0.0f;   // pixels from the bottom (or new height for Resize)
    std::string key;  // lowercase key name for key events: "a", "escape", "left", "space", "f11"
};

}  // namespace zorvi
