#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"

namespace zorvi {

// What the window itself reports besides input: the game does not see these as events.
struct SdlWindowSignals {
    bool quit = false;     // the window was closed, or Ctrl+Q pressed
    bool resized = false;  // the drawable changed size to width x height pixels
    int width = 0, height = 0;
};

// One drain of the window's queue: the engine's own input events, in order, and the signals.
struct SdlPoll {
    std::vector<InputEvent> input;
    SdlWindowSignals signals;
};

// How to open the window.
struct SdlWindowOptions {
    int width = 1280;             // requested size in window points (pixels when offscreen)
    int height = 720;             // requested size in window points (pixels when offscreen)
    bool offscreen = false;       // no display: SDL's offscreen driver on Mesa's surfaceless EGL
    bool fullscreen = false;      // start in desktop fullscreen (windowed only)
    bool vsync = true;            // wait for the display when swapping (windowed only)
    std::string title = "Zorvi";  // window caption
};

// An SDL2 window (or offscreen surface) with a current OpenGL ES 3.0 context.
class SdlWindow {
public:
    // Opens the window and makes its context current; null with a message on failure.
    static std::unique_ptr<SdlWindow> Create(const SdlWindowOptions& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Size of the GL drawable in pixels (larger than the window on high-DPI screens).
    int DrawableWidth() const;
    // Height of the GL drawable in pixels.
    int DrawableHeight() const;
    // Drawable pixels per window point (2 or more on high-density screens; 1 offscreen).
    float PixelRatio() const;
    // Shows the frame just drawn.
    void Swap();
    // True when running without a display.
    bool IsOffscreen() const;
    // True in fullscreen.
    bool IsFullscreen() const;
    // Switches desktop fullscreen on or off (no effect offscreen).
    void SetFullscreen(bool on);
    // Drains SDL's queue into the engine's input events; F11 also toggles fullscreen here.
    SdlPoll PollEvents();
    /// Rumbles the game controllers that can (`seconds` at `strength`, 0 to 1).
    void Rumble(float seconds, float strength);
    /// Puts `text` on the system's clipboard; false and `error` when it cannot.
    static bool SetClipboard(const std::string& text, std::string* error);
    /// Shows or hides the mouse cursor and keeps it inside the window (a lock keeps the mouse
    /// usable as a finger, so it confines rather than freezing the pointer).
    void SetCursor(bool visible, bool confined);
    // The GL ES version string of the context, for logs.
    std::string GlVersion() const;

private:
    struct Impl;
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Shrinks a window size that does not fit the screen's work area, keeping its shape; sizes
// that fit (and nonsense areas) are left alone.
void FitWindow(int usableWidth, int usableHeight, int* width, int* height);

// True when a real window can be opened; otherwise false and a message saying why and
// that --headless runs without one.
bool SdlDisplayAvailable(std::string* message);

}  // namespace zorvi
