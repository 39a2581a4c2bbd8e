#include <gtest/gtest.h>

#include <SDL.h>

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

TEST(SdlWindowTest, NoDisplayIsReportedWithAHint) {
    std::string message;
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(SdlDisplayAvailable(&message));
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
}

}  // namespace
}  // namespace zorvi
