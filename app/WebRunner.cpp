// The back end of the browser build: the page's animation frames run the game, the preferences
// live in the page's localStorage and a fault is shown on the page, where the player looks.
#include <cstdio>

#include "app/Game.h"
#include "app/Runner.h"
#include "platform/backends/web/WebHaptics.h"
#include "platform/backends/web/WebRunner.h"
#include "platform/backends/web/WebStorageBackend.h"
#include "platform/core/Engine.h"
#include "platform/replay/ReplayShelf.h"

namespace zorvi {

namespace {
class PageGame final : public WebGame {
public:
    explicit PageGame(std::unique_ptr<Game> game) : game_(std::move(game)) {
        // A page cannot close itself: the game's own quit (the title's EXIT) starts the title
        // afresh in the same game. The page's quit still ends the run, and the runner starts a
        // fresh game.
        Engine& engine = game_->GetEngine();
        engine.SetQuitHandler([&engine] { engine.LoadScene(Game::DefaultScene()); });
        game_->SetHaptics(&haptics_);
    }
    ~PageGame() override { game_->SetHaptics(nullptr); }
    Engine& GetEngine() override { return game_->GetEngine(); }
    void AttachRenderer(Renderer* renderer) override { game_->AttachRenderer(renderer); }
    std::shared_ptr<FontLibrary> Fonts() override { return game_->Fonts(); }

private:
    WebHaptics haptics_;  // made first, gone last
    std::unique_ptr<Game> game_;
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
        // The page runs on after this returns: the factory and the options go with it.
        return StartWeb(
            [makeGame = std::move(makeGame), gameOptions]() {
                return std::make_unique<PageGame>(makeGame(gameOptions));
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

// The page keeps no fights yet (they will go to its storage, behind the same interface).
std::unique_ptr<ReplayStorage> MakeReplayStorage(const std::string&) {
    return nullptr;
}

void ReportFatal(const std::string& message) {
    std::fprintf(stderr, "zorvi: %s\n", message.c_str());
    ShowPageError(message);
}

}  // namespace zorvi
