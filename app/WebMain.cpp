// Zorvi in a browser page: the page passes its address's options as arguments.
#include <cstdio>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/backends/web/WebRunner.h"
#include "platform/backends/web/WebStorageBackend.h"
#include "platform/core/Engine.h"

namespace {

// Hands StartWeb the engine, the renderer hook and the fonts of one Game that it owns, so that
// game lives exactly as long as this object, with its own WebStorageBackend.
class PageGame final : public zorvi::WebGame {
public:
    explicit PageGame(const zorvi::Options& options)
        : game_(options, std::make_unique<zorvi::WebStorageBackend>()) {}
    zorvi::Engine& GetEngine() override { return game_.GetEngine(); }
    void AttachRenderer(zorvi::Renderer* renderer) override { game_.AttachRenderer(renderer); }
    std::shared_ptr<zorvi::FontLibrary> Fonts() override { return game_.Fonts(); }

private:
    zorvi::Game game_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = zorvi::ParseOptions(argc, argv, &error);
    if (!parsed) {
        std::fprintf(stderr, "zorvi: %s\n", error.c_str());
        zorvi::ShowPageError("the address's options: " + error);
        return 2;
    }
    // Static, so the options are not destroyed when main returns.
    static zorvi::Options options = *parsed;
    const std::string scene = options.scene.empty() ? zorvi::Game::DefaultScene() : options.scene;
    if (options.headless) {
        zorvi::Game game(options, std::make_unique<zorvi::WebStorageBackend>());
        zorvi::HeadlessOptions run;
        run.scene = scene;
        run.ticks = options.ticks;
        run.inputFile = options.inputFile;
        run.dumpFile = options.dumpFile;
        return zorvi::RunHeadless(game.GetEngine(), run);
    }
    zorvi::WebRunOptions run;
    run.scene = scene;
    // Stays the default scene even when the options name another for run.scene.
    run.playScene = zorvi::Game::DefaultScene();
    run.inputFile = options.inputFile;
    run.dumpFile = options.dumpFile;
    run.ticks = options.ticks;
    run.width = options.width;
    run.height = options.height;
    // Scripted runs are silent, as headless ones are, so their dumps never depend on sound.
    zorvi::Options gameOptions = options;
    // The branch above has returned for a headless run, so the flag is false until here; an input
    // file turns it on for the game alone, and the run still goes through StartWeb.
    gameOptions.headless = !options.inputFile.empty();
    // The factory holds its own copy of the options: the page's frames go on after main has
    // returned, when a reference to this local would dangle.
    return zorvi::StartWeb([gameOptions]() { return std::make_unique<PageGame>(gameOptions); },
                           run);
}
