// The back end of the browser build: the page's animation frames run the game, the preferences
// live in the page's localStorage and a fault is shown on the page, where the player looks.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "app/CardActions.h"
#include "app/FightViewer.h"
#include "app/Game.h"
#include "app/Runner.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/web/WebHaptics.h"
#include "platform/backends/web/WebReplayStorage.h"
#include "platform/backends/web/WebRunner.h"
#include "platform/backends/web/WebStorageBackend.h"
#include "platform/core/Engine.h"
#include "platform/replay/ReplayShelf.h"

// clang-format off
// The page shares the link (its share sheet, else the clipboard) and says what came of it.
EM_JS(void, zorvi_page_share, (const char* fragment), {
    var url = location.origin + location.pathname + UTF8ToString(fragment);
    if (Module.zorviShare) Module.zorviShare(url);
});
// clang-format on

namespace zorvi {

namespace {
// A sound output that someone else owns, lent to one game: the game's audio system stops every
// voice it started as it goes, so the next game to borrow it finds it quiet.
class LentDevice final : public AudioDevice {
public:
    explicit LentDevice(AudioDevice& owner) : owner_(owner) {}
    std::string Name() const override { return owner_.Name(); }
    bool IsAudible() const override { return owner_.IsAudible(); }
    void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
               const DeviceVoice& voice) override {
        owner_.Start(slot, clip, voice);
    }
    void Update(int slot, const DeviceVoice& voice) override { owner_.Update(slot, voice); }
    void Stop(int slot) override { owner_.Stop(slot); }
    void SetMasterGain(float gain) override { owner_.SetMasterGain(gain); }
    void Feed() override { owner_.Feed(); }
    void CollectUnused() override { owner_.CollectUnused(); }
    int RenderingCount() const override { return owner_.RenderingCount(); }

private:
    AudioDevice& owner_;
};

// The sound output of the fights watched again: one for the page's whole life, made at the
// first, since the browser keeps every audio context a page opens running. Its messages go to
// the console, never to a watched fight's log.
std::unique_ptr<AudioDevice> WatchSound() {
    static const std::unique_ptr<AudioDevice> device =
        AudioDevice::OpenBest(nullptr, AudioSystem::kDefaultMaxVoices + AudioSystem::kAsideVoices);
    return std::make_unique<LentDevice>(*device);
}

class PageGame final : public WebGame {
public:
    PageGame(std::unique_ptr<Game> game, GameFactory makeGame, Options options,
             std::shared_ptr<const Replay> link)
        : game_(std::move(game)),
          makeGame_(std::move(makeGame)),
          options_(std::move(options)),
          link_(std::move(link)),
          card_(*game_, [](const std::string& fragment, std::string*) {
              zorvi_page_share(fragment.c_str());
              return true;  // the page says what came of it
          }) {
        // A page cannot close itself: the game's own quit (the title's EXIT) starts the title
        // afresh in the same game. The page's quit still ends the run, and the runner starts a
        // fresh game.
        Engine& engine = game_->GetEngine();
        // A replay's own run ends where its fight ends, as it does natively.
        if (options_.replay)
            engine.SetQuitHandler([&engine] { engine.EndRun(); });
        else
            engine.SetQuitHandler([&engine] { engine.LoadScene(Game::DefaultScene()); });
        game_->SetHaptics(&haptics_);
    }
    ~PageGame() override {
        viewer_.reset();
        game_->SetHaptics(nullptr);
    }
    Engine& GetEngine() override { return game_->GetEngine(); }
    void AttachRenderer(Renderer* renderer) override { game_->AttachRenderer(renderer); }
    std::shared_ptr<FontLibrary> Fonts() override { return game_->Fonts(); }

    bool ShowFrame(LiveHost& page) override {
        if (!viewer_) {
            std::shared_ptr<const Replay> replay;
            FightViewer::AtEnd atEnd = FightViewer::AtEnd::Back;
            if (link_) {
                // A shared link plays first, after the tap to start, and then offers to play.
                replay = std::move(link_);
                atEnd = FightViewer::AtEnd::OfferPlay;
            } else if (!card_.TakeWatch(&replay)) {
                return false;
            }
            viewer_ = Watch(std::move(replay), page, atEnd);
            if (!viewer_) return false;
            game_->SetMuted(true);
        }
        if (viewer_->Frame()) return true;
        viewer_.reset();
        game_->SetMuted(false);
        return false;
    }
    void ShowInput(const InputEvent& event) override {
        if (viewer_) viewer_->Handle(event);
    }
    bool ShowScreen(int* width, int* height) override {
        if (!viewer_) return false;
        *width = viewer_->GetGame().GetEngine().Screen().width;
        *height = viewer_->GetGame().GetEngine().Screen().height;
        return true;
    }
    Engine* ShowEngine() override { return viewer_ ? &viewer_->GetGame().GetEngine() : nullptr; }
    bool ShowPoint(const std::string& label, float* x, float* y) override {
        return viewer_ && viewer_->CentreOf(label, x, y);
    }
    void Notice(const std::string& text) override { card_.Notice(text); }

private:
    std::unique_ptr<FightViewer> Watch(std::shared_ptr<const Replay> replay, LiveHost& page,
                                       FightViewer::AtEnd atEnd) {
        Options watch = options_;
        watch.replay = replay;
        watch.replayFile = "the fight";
        // It sounds as the game it came from does (a scripted run is silent), on a sound output
        // of its own, muted above 1x, which only ever hears what the fight plays.
        std::unique_ptr<Game> game = watch.headless
                                         ? makeGame_(watch)
                                         : std::make_unique<Game>(watch, nullptr, WatchSound());
        GlesRendererOptions r;
        r.fonts = game->Fonts();
        std::string error;
        auto renderer = GlesRenderer::Create(r, &error);
        if (!renderer) {
            card_.Notice("WATCH is off: " + error);
            return nullptr;
        }
        return std::make_unique<FightViewer>(std::move(game), std::move(renderer),
                                             std::move(replay), page, nullptr, atEnd);
    }

    WebHaptics haptics_;  // made first, gone last
    std::unique_ptr<Game> game_;
    GameFactory makeGame_;
    Options options_;
    std::shared_ptr<const Replay> link_;
    CardActions card_;
    std::unique_ptr<FightViewer> viewer_;
};

class PageRunner : public Runner {
public:
    // Whether the browser has WebGL 2 is known only once the page's context is asked for, which
    // StartWeb does before it makes the game, and it says why on the page.
    bool Available(std::string*) override { return true; }

    int Run(GameFactory makeGame, const Options& options) override {
        if (!options.recordFile.empty())
            std::fprintf(stderr,
                         "zorvi: --record is not available in the browser (a page writes no "
                         "files): this session is not recorded\n");
        WebRunOptions run;
        run.scene = options.scene.empty() ? Game::DefaultScene() : options.scene;
        run.inputFile = options.inputFile;
        run.dumpFile = options.dumpFile;
        run.ticks = options.ticks;
        run.width = options.width;
        run.height = options.height;
        run.msaaSamples = options.msaaSamples;
        run.renderScale = options.renderScale;
        run.shadows = ShadowsFor(options);
        // Scripted runs are silent, as headless ones are, so their dumps never depend on sound.
        Options gameOptions = options;
        gameOptions.headless = !options.inputFile.empty();
        std::shared_ptr<const Replay> first;
        if (options.replay && !options.dumpFile.empty()) {
            // A link with a dump to write plays as --replay --headless does natively: the
            // replay is the run, its input the script, and the dump is written at its end.
            const Replay& replay = *options.replay;
            const std::string input = "/tmp/zorvi-link-input.txt";
            if (FILE* f = std::fopen(input.c_str(), "wb")) {
                std::fwrite(replay.input.data(), 1, replay.input.size(), f);
                std::fclose(f);
            }
            run.scene = replay.scene;
            run.inputFile = input;
            run.width = replay.width;
            run.height = replay.height;
            gameOptions.headless = true;
        } else {
            // A shared link opens the game as usual, on the player's own store, and plays the
            // replay first (only in the first game: a fresh one after a quit starts as any).
            first = options.replay;
            gameOptions.replay = nullptr;
            gameOptions.replayFile.clear();
        }
        auto link = std::make_shared<std::shared_ptr<const Replay>>(first);
        // The page runs on after this returns: the factory and the options go with it.
        return StartWeb(
            [makeGame = std::move(makeGame), gameOptions, link]() {
                auto game = std::make_unique<PageGame>(makeGame(gameOptions), makeGame, gameOptions,
                                                       std::move(*link));
                *link = nullptr;
                return game;
            },
            run);
    }
};
}  // namespace

// A page is always seen: there is no offscreen page to time.
std::unique_ptr<Runner> MakeWindowRunner(bool) {
    return std::make_unique<PageRunner>();
}

std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(int, int, std::shared_ptr<FontLibrary>,
                                                         std::string* error, ShadowQuality) {
    if (error) *error = "the browser build draws only on its page";
    return nullptr;
}

std::unique_ptr<StorageBackend> MakePreferenceStorage(const std::string&) {
    return std::make_unique<WebStorageBackend>();
}

// Beside the settings, in the page's localStorage, whatever --prefs says.
std::unique_ptr<ReplayStorage> MakeReplayStorage(const std::string&) {
    return std::make_unique<WebReplayStorage>();
}

void ReportFatal(const std::string& message) {
    std::fprintf(stderr, "zorvi: %s\n", message.c_str());
    ShowPageError(message);
}

}  // namespace zorvi
