#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <SDL.h>

#include "platform/backends/sdl/SdlWindow.h"
#include "platform/input/GamepadMap.h"
#include "platform/input/InputEvent.h"

namespace zorvi {

// Window and drawable sizes the translator scales positions with.
struct SdlSurfaceSize {
    int windowWidth = 1;     // in SDL's window coordinates (points)
    int windowHeight = 1;    // in SDL's window coordinates (points)
    int drawableWidth = 1;   // in pixels
    int drawableHeight = 1;  // in pixels
};

// Turns SDL events into the engine's own input events (pixels from the bottom-left, the mouse
// as finger 0, touches as fingers 1 up, known key names), keeping which touches and mouse
// press are held. The window's close, Ctrl+Q and resizes become signals instead. Game
// controllers, plugged in before or during the run, press keys through the gamepad mapping.
class SdlEventTranslator {
public:
    SdlEventTranslator() = default;
    SdlEventTranslator(const SdlEventTranslator&) = delete;
    SdlEventTranslator& operator=(const SdlEventTranslator&) = delete;
    ~SdlEventTranslator();
    // Most touches tracked at once; further fingers are ignored until one lifts.
    static constexpr int kMaxFingers = 10;

    // Appends what the SDL event means (possibly nothing) to out, or notes it in signals.
    void Translate(const SDL_Event& event, const SdlSurfaceSize& size, std::vector<InputEvent>& out,
                   SdlWindowSignals& signals);
    // Cancels every held touch and the mouse press, as when focus goes away.
    void CancelAll(std::vector<InputEvent>& out);
    // Rumbles every open game controller that can, for `seconds` at `strength` (0 to 1).
    void Rumble(float seconds, float strength);
    // The engine's name of an SDL key ("Left Shift" is "leftshift"); empty for a key the
    // engine does not know.
    static std::string KeyName(SDL_Keycode key);

private:
    struct Finger {
        SDL_FingerID sdlId = 0;
        float x = 0.0f, y = 0.0f;
        bool used = false;
    };
    int FindFinger(SDL_FingerID id) const;
    void TranslatePad(const SDL_Event& event, std::vector<InputEvent>& out);

    Finger fingers_[kMaxFingers];  // slot i is finger id i + 1
    bool mouseDown_ = false;
    GamepadMapper pads_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
};

}  // namespace zorvi
