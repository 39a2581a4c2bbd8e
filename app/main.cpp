// Zorvi: starts the game in a window, or headless for tests, replays and bots.
#include <cstdio>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/core/Engine.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = zorvi::ParseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "zorvi: %s\n%s", error.c_str(), zorvi::UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(zorvi::UsageText(), stdout);
        return 0;
    }
    if (!options->headless) {
        std::fprintf(stderr, "zorvi: the desktop window is not built yet; running headless.\n");
    }
    zorvi::Game game(*options);
    zorvi::HeadlessOptions run;
    run.scene = options->scene.empty() ? zorvi::Game::DefaultScene() : options->scene;
    run.ticks = options->ticks;
    run.inputFile = options->inputFile;
    run.dumpFile = options->dumpFile;
    return zorvi::RunHeadless(game.GetEngine(), run);
}
