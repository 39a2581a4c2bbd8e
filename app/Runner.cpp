/*
 * Runs a game without a window by translating its Options into the HeadlessOptions that
 * RunHeadless takes. It also writes the note that tells how to repeat a recorded run.
 */
#include "app/Runner.h"

#include "app/Game.h"
#include "platform/backends/headless/HeadlessRunner.h"
#include "platform/core/Engine.h"
#include "platform/replay/ReplayFile.h"

namespace zorvi {

namespace {
class HeadlessGameRunner : public Runner {
public:
    bool Available(std::string*) override { return true; }
    int Run(GameFactory makeGame, const Options& options) override {
        // Held here until RunHeadless has returned, because that call works on a reference to the
        // engine the game owns.
        const std::unique_ptr<Game> game = makeGame(options);
        HeadlessOptions run;
        run.scene = options.scene.empty() ? Game::DefaultScene() : options.scene;
        run.ticks = options.ticks;
        run.inputFile = options.inputFile;
        // A replay's scene replaces the one chosen above, and its input is handed over as a parsed
        // script instead of a file.
        if (options.replay) {
            run.scene = options.replay->scene;
            run.script = ParseScript(options.replay->input).Value();  // checked as it was read
        }
        run.dumpFile = options.dumpFile;
        run.recordFile = options.recordFile;
        run.recordNote = RecordNote(options, options.width, options.height);
        return RunHeadless(game->GetEngine(), run);
    }
};
}  // namespace

std::unique_ptr<Runner> MakeHeadlessRunner() {
    return std::make_unique<HeadlessGameRunner>();
}

// With default options and a 1280 by 720 screen the note names StartScreen, seed 1 and size
// 1280x720.
std::string RecordNote(const Options& options, int width, int height) {
    const std::string scene = options.scene.empty() ? Game::DefaultScene() : options.scene;
    return "zorvi recording; replay: ./zorvi play --headless --scene " + scene + " --seed " +
           std::to_string(options.seed) + " --size " + std::to_string(width) + "x" +
           std::to_string(height) + " --input THIS_FILE (with the same starting preferences)";
}

}  // namespace zorvi
