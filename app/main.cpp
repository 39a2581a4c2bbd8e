// Zorvi: starts the game in a window, or headless for tests, replays and bots.
#include <cstdio>

#include "app/DataCheck.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/Runner.h"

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
    // A fault in data the game needs is said once, before a window opens.
    if (!zorvi::CheckRequiredData(*options, &error)) {
        std::fprintf(stderr, "zorvi: error: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<zorvi::Runner> runner;
    if (!options->headless) {
        runner = zorvi::MakeWindowRunner(options->offscreen);
        if (!runner) {
            std::fprintf(stderr, "zorvi: this build has no window; running headless.\n");
            options->headless = true;
        }
    }
    if (!runner) runner = zorvi::MakeHeadlessRunner();
    // Before the game opens sound and display, whose libraries have their own say otherwise.
    if (!runner->Available(&error)) {
        std::fprintf(stderr, "zorvi: %s\n", error.c_str());
        return 1;
    }
    zorvi::Game game(*options);
    return runner->Run(game, *options);
}
