#include "app/DesktopRunner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/Game.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"

namespace zorvi {

namespace {
constexpr int kMaxCatchUpTicks = 10;

void Feed(Engine& engine, const SdlInputEvent& e, bool& quit) {
    Input& input = engine.input();
    switch (e.kind) {
        case SdlInputKind::TouchDown:
            input.Queue(InputEvent::TouchDown(e.finger, e.x, e.y));
            break;
        case SdlInputKind::TouchMove:
            input.Queue(InputEvent::TouchMove(e.finger, e.x, e.y));
            break;
        case SdlInputKind::TouchUp:
            input.Queue(InputEvent::TouchUp(e.finger));
            break;
        case SdlInputKind::TouchCancel:
            input.Queue(InputEvent::TouchCancel(e.finger));
            break;
        case SdlInputKind::KeyDown:
            input.Queue(InputEvent::KeyDown(e.key));
            break;  // F11: the window's
        case SdlInputKind::KeyUp:
            input.Queue(InputEvent::KeyUp(e.key));
            break;
        case SdlInputKind::FocusLost:
            input.Queue(InputEvent::FocusLost());
            break;
        case SdlInputKind::Resize:
            engine.SetScreenSize(int(e.x), int(e.y));
            break;
        case SdlInputKind::Quit:
            quit = true;
            break;
    }
}
}  // namespace

int RunDesktop(Game& game, const Options& options) {
    std::string message;
    if (!SdlDisplayAvailable(&message)) {
        std::fprintf(stderr, "zorvi: %s\n", message.c_str());
        std::fprintf(stderr,
                     "zorvi: without a display the game still runs headless: ./zorvi play "
                     "--headless (see docs/headless.md); a browser build is planned\n");
        return 1;
    }
    SdlWindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    auto window = SdlWindow::Create(windowOptions, &message);
    if (!window) {
        std::fprintf(stderr, "zorvi: cannot open the window: %s\n", message.c_str());
        return 1;
    }
    GlesRendererOptions rendererOptions;
    rendererOptions.fonts = game.Fonts();
    auto renderer = GlesRenderer::Create(rendererOptions, &message);
    if (!renderer) {
        std::fprintf(stderr, "zorvi: cannot start the renderer: %s\n", message.c_str());
        return 1;
    }
    Engine& engine = game.GetEngine();
    engine.SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
    game.AttachRenderer(renderer.get());

    // A script replays on the desktop too: the same input at the same ticks.
    std::unique_ptr<ScriptPlayer> player;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto script = ParseScript(text.str(), &error);
        if (!in || !script) {
            std::fprintf(stderr, "zorvi: %s: %s\n", options.inputFile.c_str(),
                         in ? error.c_str() : "cannot read it");
            return 2;
        }
        player = std::make_unique<ScriptPlayer>(engine, std::move(*script));
    }

    engine.LoadScene(options.scene.empty() ? Game::DefaultScene() : options.scene);
    engine.Tick();  // the boot tick
    if (engine.ActiveSceneName().empty()) return 1;

    using Clock = std::chrono::steady_clock;
    const double tickSeconds = engine.clock().fixedRealDelta;
    auto last = Clock::now();
    double owed = 0;
    int64_t tick = 0;
    bool quit = false;
    bool cursorVisible = true, cursorConfined = false;
    while (!quit && !engine.QuitRequested()) {
        for (const SdlInputEvent& e : window->PollEvents()) Feed(engine, e, quit);
        // The game's cursor requests, honoured here (the web ignores them).
        const Input& input = engine.input();
        const bool visible = input.IsCursorVisible();
        const bool confined = input.GetCursorLockMode() != CursorLockMode::None;
        if (visible != cursorVisible || confined != cursorConfined) {
            window->SetCursor(visible, confined);
            cursorVisible = visible;
            cursorConfined = confined;
        }
        const auto now = Clock::now();
        owed += std::chrono::duration<double>(now - last).count();
        last = now;
        int due = int(owed / tickSeconds);
        if (due == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Falling behind by more than ten ticks slows the game down rather than jumping.
        if (due > kMaxCatchUpTicks) {
            due = kMaxCatchUpTicks;
            owed = due * tickSeconds;
        }
        owed -= due * tickSeconds;
        for (int i = 0; i < due && !engine.QuitRequested() && !quit; ++i) {
            ++tick;
            if (player) player->BeforeTick(tick);
            engine.SetDrawing(i == due - 1);
            engine.Tick();
            if (player && player->AfterTick(tick)) quit = true;
            if (options.ticks && tick >= *options.ticks) quit = true;
        }
        window->Swap();
    }
    if (!options.dumpFile.empty()) WriteStateDump(engine, options.dumpFile);
    game.AttachRenderer(nullptr);  // its textures go before the context does
    return 0;
}

}  // namespace zorvi
