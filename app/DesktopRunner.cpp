// The desktop back end: an SDL window with a GL ES renderer, driving the live loop (the fixed
// 1/60 s tick against the real clock, the last tick of each display frame drawn) with the
// window's events as input.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/CardActions.h"
#include "app/FightViewer.h"
#include "app/Game.h"
#include "app/Runner.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/backends/live/LiveLoop.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderScale.h"
#include "platform/presentation/Presentation.h"
#include "platform/replay/FolderReplayStorage.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/FileStorageBackend.h"
#include "platform/storage/Preferences.h"

namespace zorvi {

namespace {
// Her hits and kills rumble the game controllers that can, while the window lives.
class PadRumble final : public Haptics {
public:
    PadRumble(Game& game, SdlWindow& window) : game_(game), window_(window) {
        game_.SetHaptics(this);
    }
    ~PadRumble() override { game_.SetHaptics(nullptr); }
    void Vibrate(float seconds, float strength) override { window_.Rumble(seconds, strength); }

private:
    Game& game_;
    SdlWindow& window_;
};

class DesktopRunner : public Runner {
public:
    explicit DesktopRunner(bool offscreen) : offscreen_(offscreen) {}
    bool Available(std::string* why) override {
        if (offscreen_) return true;  // the surface's own faults are said as it opens
        std::string message;
        if (SdlDisplayAvailable(&message)) return true;
        if (why)
            *why = message +
                   "\nzorvi: without a display the game still runs headless: ./zorvi play "
                   "--headless (see docs/headless.md)";
        return false;
    }
    int Run(GameFactory makeGame, const Options& options) override;

private:
    bool offscreen_;
};

// The window's side of the live loop: its events, the game's cursor requests and its swap.
class WindowFrames final : public LiveHost {
public:
    WindowFrames(SdlWindow& window, Engine& engine, bool noteFirstFrame, bool takeInput)
        : window_(window),
          engine_(engine),
          noteFirstFrame_(noteFirstFrame),
          takeInput_(takeInput) {}

    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    bool Poll(LiveLoop& loop) override {
        // Whatever arrives now is taken by the next tick's input phase, and recorded so.
        const SdlPoll poll = window_.PollEvents();
        // A replay takes its input, and its screen size, from its file alone.
        if (takeInput_) {
            for (const InputEvent& e : poll.input) loop.Queue(e);
            if (poll.signals.resized) loop.Resize(poll.signals.width, poll.signals.height);
        }
        if (poll.signals.quit) return false;
        // The game's cursor requests, honoured here (the web ignores them).
        const Input& input = engine_.Input();
        const bool visible = input.IsCursorVisible();
        const bool confined = input.GetCursorLockMode() != CursorLockMode::None;
        if (visible != cursorVisible_ || confined != cursorConfined_) {
            window_.SetCursor(visible, confined);
            cursorVisible_ = visible;
            cursorConfined_ = confined;
        }
        return true;
    }

    /// Draws with `renderer` at the stored render scale, or at the adaptive one between the fill
    /// settings' `highest` and the lowest they allow.
    void FollowRenderScale(GlesRenderer& renderer, float highest) {
        renderer_ = &renderer;
        scale_.SetLimits(highest, 0.25f);
    }

    void Swap() override {
        window_.Swap();
        if (renderer_) {
            // From swap to swap: a frame of the display, held to its rate by the swap.
            const double now = Now();
            if (lastSwap_ >= 0) scale_.Frame(now - lastSwap_);
            lastSwap_ = now;
            const int choice = Prefs::Of(engine_).GetInt(kRenderScaleKey, kRenderScaleAuto);
            const float wanted = RenderScaleOfChoice(choice).value_or(scale_.Scale());
            if (renderer_->RenderScale() != wanted) renderer_->SetRenderScale(wanted);
            if (engine_.Screen().renderScale != renderer_->RenderScale())
                engine_.SetRenderScale(renderer_->RenderScale());
        }
        if (noteFirstFrame_ && !noted_) {
            // Said once, and flushed at once: a timer on the other end of a pipe waits for it.
            std::fputs("zorvi: first frame\n", stdout);
            std::fflush(stdout);
            noted_ = true;
        }
    }

private:
    SdlWindow& window_;
    Engine& engine_;
    GlesRenderer* renderer_ = nullptr;
    AdaptiveRenderScale scale_;
    double lastSwap_ = -1;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool noteFirstFrame_;
    bool takeInput_;
    bool noted_ = false;
    bool cursorVisible_ = true, cursorConfined_ = false;
};

// The fight `replay` played again in the window, in a game of its own with its own renderer;
// the window's events go to the viewer's controls alone. Null (and said) when it cannot draw.
std::unique_ptr<FightViewer> WatchFight(const GameFactory& makeGame, const Options& options,
                                        std::shared_ptr<const Replay> replay,
                                        GlesRendererOptions rendererOptions, LiveHost& frames,
                                        SdlWindow& window, std::unique_ptr<FightViewer>* owner) {
    Options watch = options;
    watch.replay = replay;
    watch.replayFile = "the fight";
    watch.ticks.reset();
    watch.inputFile.clear();
    watch.recordFile.clear();
    watch.dumpFile.clear();
    std::unique_ptr<Game> game = makeGame(watch);
    rendererOptions.fonts = game->Fonts();
    std::string message;
    auto renderer = GlesRenderer::Create(rendererOptions, &message);
    if (!renderer) {
        std::fprintf(stderr, "zorvi: cannot watch the fight: %s\n", message.c_str());
        return nullptr;
    }
    auto poll = [&window, owner] {
        const SdlPoll poll = window.PollEvents();
        if (FightViewer* viewer = owner->get())
            for (const InputEvent& e : poll.input) viewer->Handle(e);
        return !poll.signals.quit;
    };
    return std::make_unique<FightViewer>(std::move(game), std::move(renderer), std::move(replay),
                                         frames, poll, FightViewer::AtEnd::Back);
}

int DesktopRunner::Run(GameFactory makeGame, const Options& options) {
    // Made before the window, so that the window and renderer go first.
    const std::unique_ptr<Game> owned = makeGame(options);
    Game& game = *owned;
    std::string message;
    // A replay plays on the screen it was recorded on, whatever the window: the screen's size
    // decides where its touches land.
    const Replay* replay = options.replay.get();
    SdlWindowOptions windowOptions;
    windowOptions.width = replay ? replay->width : options.width;
    windowOptions.height = replay ? replay->height : options.height;
    windowOptions.offscreen = offscreen_;
    auto window = SdlWindow::Create(windowOptions, &message);
    if (!window) {
        std::fprintf(stderr, "zorvi: cannot open the window: %s\n", message.c_str());
        return 1;
    }
    // Phones pay for every pixel: the fill cost is chosen from the screen unless asked for.
    const FillSettings fill =
        ChooseFillSettings(window->PixelRatio(), options.msaaSamples, options.renderScale);
    GlesRendererOptions rendererOptions;
    rendererOptions.fonts = game.Fonts();
    rendererOptions.msaaSamples = fill.msaaSamples;
    rendererOptions.renderScale = fill.renderScale;
    rendererOptions.shadows = ShadowsFor(options);
    auto renderer = GlesRenderer::Create(rendererOptions, &message);
    if (!renderer) {
        std::fprintf(stderr, "zorvi: cannot start the renderer: %s\n", message.c_str());
        return 1;
    }
    Engine& engine = game.GetEngine();
    if (!replay) engine.SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
    game.AttachRenderer(renderer.get());
    const PadRumble rumble(game, *window);

    // A script replays on the desktop too: the same input at the same ticks.
    std::unique_ptr<ScriptPlayer> player;
    if (replay) {
        // Its input was checked as the replay was read.
        player = std::make_unique<ScriptPlayer>(engine, ParseScript(replay->input).Value());
    } else if (!options.inputFile.empty()) {
        Result<Script> script = LoadScript(options.inputFile);
        if (!script) {
            std::fprintf(stderr, "zorvi: %s\n", script.Error().message.c_str());
            game.AttachRenderer(nullptr);
            return 2;
        }
        player = std::make_unique<ScriptPlayer>(engine, std::move(*script));
    }
    std::unique_ptr<ScriptRecorder> recorder;
    if (!options.recordFile.empty()) {
        recorder = ScriptRecorder::Open(
            options.recordFile,
            RecordNote(options, window->DrawableWidth(), window->DrawableHeight()), &message);
        if (!recorder) {
            std::fprintf(stderr, "zorvi: %s\n", message.c_str());
            game.AttachRenderer(nullptr);
            return 2;
        }
    }

    engine.LoadScene(replay                  ? replay->scene
                     : options.scene.empty() ? Game::DefaultScene()
                                             : options.scene);
    engine.Tick();  // the boot tick
    if (engine.ActiveSceneName().empty()) {
        game.AttachRenderer(nullptr);
        return 1;
    }

    LiveLoopOptions live;
    live.ticks = options.ticks;
    live.script = player.get();
    live.recorder = recorder.get();
    WindowFrames frames(*window, engine, options.noteFirstFrame, replay == nullptr);
    frames.FollowRenderScale(*renderer, fill.renderScale);
    LiveLoop loop(engine, frames, live);
    // The card's WATCH plays the fight again in a game of its own while this one waits; SHARE
    // puts its link on the clipboard.
    CardActions card(game, [](const std::string& fragment, std::string* said) {
        if (!SdlWindow::SetClipboard(fragment, said)) return false;
        *said =
            "The fight's link is on the clipboard (open the game's page with it, or give it "
            "to ./zorvi play --replay)";
        return true;
    });
    std::unique_ptr<FightViewer> viewer;
    for (;;) {
        if (viewer) {
            const bool going = viewer->Frame();
            if (going) {
                if (!viewer->Ran()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const bool closed = viewer->Closed();
            viewer.reset();
            game.SetMuted(false);
            loop.Resync();
            if (closed) break;
            continue;
        }
        const LiveFrame f = loop.Frame();
        if (f == LiveFrame::Ended) break;
        std::shared_ptr<const Replay> watched;
        if (card.TakeWatch(&watched)) {
            viewer =
                WatchFight(makeGame, options, watched, rendererOptions, frames, *window, &viewer);
            if (viewer) game.SetMuted(true);
            continue;
        }
        if (f == LiveFrame::Idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int code = 0;
    if (!options.dumpFile.empty() && !WriteStateDump(engine, options.dumpFile)) code = 2;
    if (recorder && !recorder->Finish(loop.LastTick(), &message)) {
        std::fprintf(stderr, "zorvi: %s\n", message.c_str());
        code = 2;
    }
    game.AttachRenderer(nullptr);  // its textures go before the context does
    return code;
}

// The window and renderer of a picture, made together and torn down renderer first.
class DesktopOffscreen : public OffscreenRenderer {
public:
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlesRenderer> renderer;
    ~DesktopOffscreen() override { renderer.reset(); }
    Renderer& Get() override { return *renderer; }
};
}  // namespace

std::unique_ptr<Runner> MakeWindowRunner(bool offscreen) {
    return std::make_unique<DesktopRunner>(offscreen);
}

std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(int width, int height,
                                                         std::shared_ptr<FontLibrary> fonts,
                                                         std::string* error,
                                                         ShadowQuality shadows) {
    auto offscreen = std::make_unique<DesktopOffscreen>();
    SdlWindowOptions w;
    w.offscreen = true;
    w.width = width;
    w.height = height;
    offscreen->window = SdlWindow::Create(w, error);
    if (!offscreen->window) return nullptr;
    GlesRendererOptions r;
    r.fonts = std::move(fonts);
    r.shadows = shadows;
    offscreen->renderer = GlesRenderer::Create(r, error);
    if (!offscreen->renderer) return nullptr;
    return offscreen;
}

std::unique_ptr<StorageBackend> MakePreferenceStorage(const std::string& file) {
    return std::make_unique<FileStorageBackend>(file);
}

std::unique_ptr<ReplayStorage> MakeReplayStorage(const std::string& prefsFile) {
    return FolderReplayStorage::BesidePreferences(prefsFile);
}

void ReportFatal(const std::string& message) {
    std::fprintf(stderr, "zorvi: %s\n", message.c_str());
}

}  // namespace zorvi
