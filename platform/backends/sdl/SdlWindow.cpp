#include "platform/backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/backends/sdl/SdlEventTranslator.h"

namespace zorvi {

namespace {

// SDL falls back to drivers that show nothing when no display server is reachable.
bool IsHeadlessDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                    std::strcmp(name, "evdev") == 0);
}

constexpr const char* kHeadlessHint = "; run with --headless to play without a window";

// SDL's X11 start fails now and then on a busy machine with a display that is up; left to pick
// a driver itself it then falls back to one with no window, so X11 is asked for by name.
constexpr int kVideoStartAttempts = 5;
constexpr auto kVideoStartPause = std::chrono::milliseconds(200);

// Starts SDL's video: offscreen when asked, X11 when there is a display, else SDL's choice.
// On failure the message carries SDL's own error.
bool StartVideo(bool offscreen, std::string* error) {
    const char* driver = nullptr;
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (offscreen) {
        driver = "offscreen";
    } else if (forced && *forced) {
        driver = forced;  // the user's explicit choice wins
    } else if (const char* display = SDL_getenv("DISPLAY"); display && *display) {
        driver = "x11";
    }
    if (driver) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    } else {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        if (attempt == kVideoStartAttempts) break;
        std::this_thread::sleep_for(kVideoStartPause);
    }
    if (error) {
        *error = std::string("cannot start SDL video") +
                 (driver ? std::string(" (") + driver + ")" : "") + " after " +
                 std::to_string(kVideoStartAttempts) + " tries: " + SDL_GetError();
    }
    return false;
}

// A small icon drawn here, so the window needs no file: a yellow disc ringed in dark on blue.
void SetIcon(SDL_Window* window) {
    constexpr int kSize = 32;
    std::uint32_t pixels[kSize * kSize];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            std::uint32_t rgba = 0x2850a0ff;    // background blue
            if (r < 12.0f) rgba = 0x1a1a2aff;   // ring
            if (r < 9.0f) rgba = 0xf0c040ff;    // disc
            if (r >= 15.5f) rgba = 0x00000000;  // rounded corners
            pixels[y * kSize + x] = rgba;
        }
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(pixels, kSize, kSize, 32, kSize * 4, 0xff000000,
                                                 0x00ff0000, 0x0000ff00, 0x000000ff);
    if (!icon) return;  // a missing icon is no reason to stop
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    SdlEventTranslator translator;

    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlSurfaceSize Size() const {
        SdlSurfaceSize s;
        SDL_GetWindowSize(window, &s.windowWidth, &s.windowHeight);
        SDL_GL_GetDrawableSize(window, &s.drawableWidth, &s.drawableHeight);
        return s;
    }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlWindow::~SdlWindow() = default;

std::unique_ptr<SdlWindow> SdlWindow::Create(const SdlWindowOptions& options, std::string* error) {
    const auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Touches and the mouse are told apart by the translator, so SDL must not mirror them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    std::string videoError;
    if (!StartVideo(options.offscreen, &videoError)) {
        if (error) *error = videoError;
        return nullptr;
    }
    // Pads are optional: without them the game has its keys and touches. Plugged-in pads
    // arrive as device-added events, also those present at the start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();
    auto impl = std::make_unique<Impl>();
    impl->offscreen = options.offscreen;
    if (!options.offscreen && IsHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        if (error) *error = std::string("no display available") + kHeadlessHint;
        return nullptr;
    }

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!options.offscreen) {
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    int width = std::max(options.width, 1), height = std::max(options.height, 1);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (!options.offscreen) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            FitWindow(usable.w, usable.h, &width, &height);
            x = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
            y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
        }
    }
    impl->window = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    if (!impl->window) return fail("cannot create the window");
    if (!options.offscreen) SetIcon(impl->window);
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) return fail("cannot create an OpenGL ES 3.0 context");
    if (SDL_GL_MakeCurrent(impl->window, impl->context) != 0)
        return fail("cannot make the OpenGL ES context current");
    if (!options.offscreen) {
        // Adaptive vsync where the driver has it, plain vsync otherwise.
        if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!options.vsync) SDL_GL_SetSwapInterval(0);
    }
    return std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
}

int SdlWindow::DrawableWidth() const {
    return impl_->Size().drawableWidth;
}
int SdlWindow::DrawableHeight() const {
    return impl_->Size().drawableHeight;
}
float SdlWindow::PixelRatio() const {
    const SdlSurfaceSize s = impl_->Size();
    // Minimised windows report no size: keep the ordinary ratio rather than dividing by 0.
    if (s.windowWidth <= 0 || s.drawableWidth <= 0) return 1.0f;
    return float(s.drawableWidth) / float(s.windowWidth);
}
void SdlWindow::Swap() {
    SDL_GL_SwapWindow(impl_->window);
}
bool SdlWindow::IsOffscreen() const {
    return impl_->offscreen;
}

bool SdlWindow::IsFullscreen() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::SetCursor(bool visible, bool confined) {
    if (impl_->window == nullptr) return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(impl_->window, confined ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetFullscreen(bool on) {
    if (impl_->offscreen) return;
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlWindow::SetClipboard(const std::string& text, std::string* error) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

void SdlWindow::Rumble(float seconds, float strength) {
    impl_->translator.Rumble(seconds, strength);
}

SdlPoll SdlWindow::PollEvents() {
    SdlPoll poll;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        const std::size_t before = poll.input.size();
        impl_->translator.Translate(event, impl_->Size(), poll.input, poll.signals);
        for (std::size_t i = before; i < poll.input.size(); ++i) {
            if (poll.input[i].type == InputEventType::KeyDown && poll.input[i].key == "f11") {
                SetFullscreen(!IsFullscreen());
            }
        }
    }
    return poll;
}

std::string SdlWindow::GlVersion() const {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlVersion = 0x1F02;
    const unsigned char* v = getString ? getString(kGlVersion) : nullptr;
    return v ? reinterpret_cast<const char*>(v) : "unknown";
}

void FitWindow(int usableWidth, int usableHeight, int* width, int* height) {
    if (usableWidth <= 0 || usableHeight <= 0 || *width <= 0 || *height <= 0) return;
    if (*width <= usableWidth && *height <= usableHeight) return;
    // Shrink to the work area at the requested shape (16:9 by default).
    const double scale = std::min(double(usableWidth) / *width, double(usableHeight) / *height);
    *width = std::max(1, int(*width * scale));
    *height = std::max(1, int(*height * scale));
}

bool SdlDisplayAvailable(std::string* message) {
    const auto no = [&](const std::string& why) {
        if (message) *message = why + kHeadlessHint;
        return false;
    };
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (IsHeadlessDriver(forced)) {
        return no(std::string("SDL_VIDEODRIVER=") + forced + " selects no display");
    }
#if defined(__linux__)
    // Without either variable SDL's probing only prints its own complaints before failing.
    if (!forced && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        return no("no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
#endif
    std::string error;
    if (!StartVideo(false, &error)) return no("no display available (" + error + ")");
    const bool headless = IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    const int displays = SDL_GetNumVideoDisplays();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (headless || displays < 1) {
        return no("no display available (no X11 or Wayland display found)");
    }
    if (message) message->clear();
    return true;
}

}  // namespace zorvi
