#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/backends/sdl/SdlWindow.h"

namespace zorvi {
namespace {

TEST(SdlWindowTest, OffscreenWindowHasAGlEsContextAndPumpsEvents) {
    SdlWindowOptions options;
    options.offscreen = true;
    options.width = 320;
    options.height = 200;
    std::string error;
    auto window = SdlWindow::Create(options, &error);
    ASSERT_NE(window, nullptr) << "no offscreen GL ES 3.0 context (Mesa EGL surfaceless): "
                               << error;
    EXPECT_EQ(window->DrawableWidth(), 320);
    EXPECT_EQ(window->DrawableHeight(), 200);
    EXPECT_NE(window->GlVersion().find("OpenGL ES 3"), std::string::npos) << window->GlVersion();

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(window->PollEvents().signals.quit);
    window->SetFullscreen(true);  // ignored offscreen
    EXPECT_FALSE(window->IsFullscreen());
    window->Swap();
}

TEST(SdlWindowTest, TheWindowShrinksToTheWorkAreaKeepingItsShape) {
    struct Case {
        int usableW, usableH, w, h, wantW, wantH;
    };
    const Case cases[] = {
        {1920, 1040, 1280, 720, 1280, 720},  // fits: unchanged
        {1280, 720, 1280, 720, 1280, 720},   // exactly fits
        {1024, 740, 1280, 720, 1024, 576},   // too wide
        {1366, 600, 1280, 720, 1066, 600},   // too tall (taskbar eats the height)
        {640, 300, 1280, 720, 533, 300},     // both, height decides
        {0, 0, 1280, 720, 1280, 720},        // a nonsense work area is ignored
        {-5, 700, 1280, 720, 1280, 720},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        FitWindow(c.usableW, c.usableH, &w, &h);
        EXPECT_EQ(w, c.wantW) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.wantH) << c.usableW << "x" << c.usableH;
        EXPECT_LE(w, std::max(c.usableW, c.w));
    }
}

TEST(SdlWindowTest, AnUnreachableDisplayGivesSdlsOwnErrorNotAWindowlessDriver) {
    // With DISPLAY set the X11 driver is asked for by name: SDL must not fall back to a driver
    // that has no window, and its own reason reaches the caller.
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", ":65000", 1);
    std::string error;
    EXPECT_EQ(SdlWindow::Create(SdlWindowOptions{}, &error), nullptr);
    EXPECT_NE(error.find("x11"), std::string::npos) << error;
    EXPECT_NE(error.find("tries: "), std::string::npos) << error;
    EXPECT_GT(error.size(), error.find("tries: ") + 7) << "SDL's own error is missing: " << error;
    std::string message;
    EXPECT_FALSE(SdlDisplayAvailable(&message));
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
}

TEST(SdlWindowTest, NoDisplayIsReportedWithAHint) {
    std::string message;
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(SdlDisplayAvailable(&message));
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
}

}  // namespace
}  // namespace zorvi
