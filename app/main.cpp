// Zorvi: starts the game in a window, or headless for tests, replays and bots.
#include <cstdio>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/core/Engine.h"

#if ZORVI_HAVE_DESKTOP
#include "app/DesktopRunner.h"
#endif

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
#if !ZORVI_HAVE_DESKTOP
    if (!options->headless) {
        std::fprintf(stderr, "zorvi: this build has no desktop window; running headless.\n");
        options->headless = true;
    }
#endif
    zorvi::Game game(*options);
#if ZORVI_HAVE_DESKTOP
    if (!options->headless) return zorvi::RunDesktop(game, *options);
#endif
    zorvi::HeadlessOptions run;
    run.scene = options->scene.empty() ? zorvi::Game::DefaultScene() : options->scene;
    run.ticks = options->ticks;
    run.inputFile = options->inputFile;
    run.dumpFile = options->dumpFile;
    return zorvi::RunHeadless(game.GetEngine(), run);
}
