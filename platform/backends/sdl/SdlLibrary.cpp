// SDL2 is opened when the window, the offscreen surface or a pad first needs it, not linked:
// linked, it and the fifty libraries it needs (X11, Wayland, PulseAudio, D-Bus, ...) were mapped
// and started by every run, headless ones too, which never call it (about 6 ms of a headless
// start-up). Each function the back end uses is defined here with SDL's own declaration, so the
// compiler holds every signature to the header, and calls the library's on first use. Without
// the library every call fails as SDL's own failures do (-1, null, false), and SDL_GetError says
// why, so the window's start reports it like any other.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Library {
    void* handle = nullptr;
    std::string error;
    Library() {
        handle = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* why = dlerror();
            error = std::string("SDL2 (") + kLibrary + ") cannot be opened: " + (why ? why : "");
        }
    }
};

Library& Opened() {
    static Library library;
    return library;
}

template <class F>
F Find(const char* name) {
    Library& library = Opened();
    return library.handle ? reinterpret_cast<F>(dlsym(library.handle, name)) : nullptr;
}

}  // namespace

// ret name(params): found once, then called with args; `missing` without the library.
#define ZORVI_SDL(ret, name, params, args, missing)                  \
    extern "C" ret SDLCALL name params {                             \
        static const auto found = Find<ret(SDLCALL*) params>(#name); \
        if (!found) return missing;                                  \
        return found args;                                           \
    }

// What SDL_GetError says when the library itself is missing.
extern "C" const char* SDLCALL SDL_GetError(void) {
    static const auto found = Find<const char*(SDLCALL*)(void)>("SDL_GetError");
    return found ? found() : Opened().error.c_str();
}

// clang-format off
ZORVI_SDL(void, SDL_ClearError, (void), (), (void)0)
ZORVI_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
ZORVI_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags), (void)0)
ZORVI_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
ZORVI_SDL(SDL_bool, SDL_ResetHint, (const char* name), (name), SDL_FALSE)
ZORVI_SDL(char*, SDL_getenv, (const char* name), (name), nullptr)
ZORVI_SDL(int, SDL_setenv, (const char* name, const char* value, int overwrite),
          (name, value, overwrite), -1)
ZORVI_SDL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
ZORVI_SDL(int, SDL_GetNumVideoDisplays, (void), (), -1)
ZORVI_SDL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
          (displayIndex, rect), -1)
ZORVI_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h,
          Uint32 flags), (title, x, y, w, h, flags), nullptr)
ZORVI_SDL(void, SDL_DestroyWindow, (SDL_Window* window), (window), (void)0)
ZORVI_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window), 0)
ZORVI_SDL(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h), (void)0)
ZORVI_SDL(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags), -1)
ZORVI_SDL(void, SDL_SetWindowGrab, (SDL_Window* window, SDL_bool grabbed), (window, grabbed),
          (void)0)
ZORVI_SDL(void, SDL_SetWindowIcon, (SDL_Window* window, SDL_Surface* icon), (window, icon),
          (void)0)
ZORVI_SDL(SDL_Surface*, SDL_CreateRGBSurfaceFrom, (void* pixels, int width, int height, int depth,
          int pitch, Uint32 Rmask, Uint32 Gmask, Uint32 Bmask, Uint32 Amask),
          (pixels, width, height, depth, pitch, Rmask, Gmask, Bmask, Amask), nullptr)
ZORVI_SDL(void, SDL_FreeSurface, (SDL_Surface* surface), (surface), (void)0)
ZORVI_SDL(int, SDL_SetClipboardText, (const char* text), (text), -1)
ZORVI_SDL(int, SDL_ShowCursor, (int toggle), (toggle), -1)
ZORVI_SDL(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
ZORVI_SDL(void, SDL_GL_ResetAttributes, (void), (), (void)0)
ZORVI_SDL(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window* window), (window), nullptr)
ZORVI_SDL(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context), (void)0)
ZORVI_SDL(int, SDL_GL_MakeCurrent, (SDL_Window* window, SDL_GLContext context),
          (window, context), -1)
ZORVI_SDL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)
ZORVI_SDL(void, SDL_GL_GetDrawableSize, (SDL_Window* window, int* w, int* h), (window, w, h),
          (void)0)
ZORVI_SDL(int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)
ZORVI_SDL(void, SDL_GL_SwapWindow, (SDL_Window* window), (window), (void)0)
ZORVI_SDL(int, SDL_PollEvent, (SDL_Event* event), (event), 0)
ZORVI_SDL(void, SDL_PumpEvents, (void), (), (void)0)
ZORVI_SDL(int, SDL_PushEvent, (SDL_Event* event), (event), -1)
ZORVI_SDL(const char*, SDL_GetKeyName, (SDL_Keycode key), (key), "")
ZORVI_SDL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index),
          nullptr)
ZORVI_SDL(void, SDL_GameControllerClose, (SDL_GameController* gamecontroller), (gamecontroller),
          (void)0)
ZORVI_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* gamecontroller),
          (gamecontroller), nullptr)
ZORVI_SDL(int, SDL_GameControllerRumble, (SDL_GameController* gamecontroller,
          Uint16 low_frequency_rumble, Uint16 high_frequency_rumble, Uint32 duration_ms),
          (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms), -1)
ZORVI_SDL(SDL_Joystick*, SDL_JoystickOpen, (int device_index), (device_index), nullptr)
ZORVI_SDL(void, SDL_JoystickClose, (SDL_Joystick* joystick), (joystick), (void)0)
ZORVI_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick), -1)
ZORVI_SDL(void, SDL_JoystickUpdate, (void), (), (void)0)
ZORVI_SDL(int, SDL_JoystickAttachVirtual, (SDL_JoystickType type, int naxes, int nbuttons,
          int nhats), (type, naxes, nbuttons, nhats), -1)
ZORVI_SDL(int, SDL_JoystickDetachVirtual, (int device_index), (device_index), -1)
ZORVI_SDL(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick* joystick, int axis, Sint16 value),
          (joystick, axis, value), -1)
ZORVI_SDL(int, SDL_JoystickSetVirtualButton, (SDL_Joystick* joystick, int button, Uint8 value),
          (joystick, button, value), -1)
// clang-format on
