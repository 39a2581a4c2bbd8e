#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/backends/sdl/SdlInputEvent.h"

namespace zorvi {

// Window and drawable sizes the translator scales positions with.
struct SdlSurfaceSize {
    int windowWidth = 1;     // in SDL's window coordinates (points)
    int windowHeight = 1;    // in SDL's window coordinates (points)
    int drawableWidth = 1;   // in pixels
    int drawableHeight = 1;  // in pixels
};

// Turns SDL events into SdlInputEvents, keeping which touches and mouse press are held.
class SdlEventTranslator {
public:
    // Most touches tracked at once; further fingers are ignored until one lifts.
    static constexpr int kMaxFingers = 10;

    // Appends what the SDL event means (possibly nothing) to out.
    void Translate(const SDL_Event& event, const SdlSurfaceSize& size,
                   std::vector<SdlInputEvent>& out);
    // Cancels every held touch and the mouse press, as when focus goes away.
    void CancelAll(std::vector<SdlInputEvent>& out);

private:
    struct Finger {
        SDL_FingerID sdlId = 0;
        float x = 0.0f, y = 0.0f;
        bool used = false;
    };
    int FindFinger(SDL_FingerID id) const;

    Finger fingers_[kMaxFingers];  // slot i is finger id i + 1
    bool mouseDown_ = false;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
};

}  // namespace zorvi
