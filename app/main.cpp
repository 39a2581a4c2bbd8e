// Zorvi: starts the game in a window (the desktop's or the browser page's), or headless for
// tests, replays and bots. Every build has this one main; its back-end file says the rest.
#include <cstdio>

#include "app/DataCheck.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/Runner.h"
#include "app/replay/Verify.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = zorvi::ParseOptions(argc, argv, &error);
    if (!options) {
        zorvi::ReportFatal(error);
        std::fputs(zorvi::UsageText(), stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(zorvi::UsageText(), stdout);
        return 0;
    }
    // A fault in data the game needs is said once, before a window opens.
    if (!zorvi::CheckRequiredData(*options, &error)) {
        zorvi::ReportFatal("error: " + error);
        return 1;
    }
    // A replay that would not replay as it was recorded is refused before anything runs.
    if (!options->replayFile.empty()) {
        options->replay = zorvi::LoadReplay(*options, &error);
        if (!options->replay) {
            zorvi::ReportFatal(error);
            return 2;
        }
        if (options->verify) return zorvi::RunVerify(*options);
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
        zorvi::ReportFatal(error);
        return 1;
    }
    return runner->Run([](const zorvi::Options& o) { return std::make_unique<zorvi::Game>(o); },
                       *options);
}
