/*
 * Takes input from a ready script or a file, hands it to a ScriptPlayer and runs each engine tick
 * between the player's BeforeTick() and AfterTick(). The script is read and the recording opened
 * first, so a fault there ends the run before a scene loads. A missing picture doesn't stop the
 * loop; it counts towards the exit code, which is settled after the loop along with the dump and
 * the recording.
 */
#include "platform/backends/headless/HeadlessRunner.h"

#include <filesystem>

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/core/Engine.h"

namespace zorvi {

namespace {
// A run with neither a tick count nor a script must still end.
constexpr int64_t kDefaultTicks = 600;

// One tick may ask for several pictures, so all matching commands are gathered, in script order.
std::vector<std::string> PicturesAt(const Script& script, int64_t tick) {
    std::vector<std::string> files;
    for (const ScriptCommand& c : script.commands)
        if (c.tick == tick && c.kind == ScriptCommand::Kind::Picture) files.push_back(c.text);
    return files;
}
}  // namespace

int RunHeadless(Engine& engine, const HeadlessOptions& options) {
    Script script;
    std::string error;
    if (options.script) {
        script = *options.script;
    } else if (!options.inputFile.empty()) {
        Result<Script> loaded = LoadScript(options.inputFile);
        if (!loaded) {
            engine.Log().Write(LogKind::Error, loaded.Error().message);
            return 2;
        }
        script = std::move(loaded).Value();
    }
    std::unique_ptr<ScriptRecorder> recorder;
    if (!options.recordFile.empty()) {
        recorder = ScriptRecorder::Open(options.recordFile, options.recordNote, &error);
        if (!recorder) {
            engine.Log().Write(LogKind::Error, error);
            return 2;
        }
    }
    // Must be read before the script is moved into the player; from then on the script is reached
    // through player.GetScript().
    const bool hasScript = !script.commands.empty();
    // A tick count wins over the script's length. With a script alone the loop has no bound of its
    // own and ends through one of the breaks below.
    const int64_t lastTick = options.ticks ? *options.ticks : hasScript ? INT64_MAX : kDefaultTicks;
    ScriptPlayer player(engine, std::move(script));
    player.SetRecorder(recorder.get());

    engine.LoadScene(options.scene);
    engine.Tick();  // the boot tick; the first scene loads at its end
    if (engine.ActiveSceneName() != options.scene) return 1;

    int pictureFaults = 0;
    int64_t ran = 0;
    for (int64_t tick = 1; tick <= lastTick; ++tick) {
        player.BeforeTick(tick);
        const bool picture = player.WantsPicture(tick);
        // Remembered so that a picture tick turns drawing on for itself only and then restores the
        // earlier state.
        const bool wasDrawing = engine.Drawing();
        if (picture) {
            engine.SetDrawing(true);
            // A stale picture must not pass for this run's when the new one cannot be written.
            for (const std::string& file : PicturesAt(player.GetScript(), tick)) {
                std::error_code ec;
                if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
            }
        }
        engine.Tick();
        // Set before the breaks, so a run that quits early still records the number of ticks it
        // really made.
        ran = tick;
        const bool scriptQuit = player.AfterTick(tick);
        if (picture) {
            engine.SetDrawing(wasDrawing);
            for (const std::string& file : PicturesAt(player.GetScript(), tick)) {
                std::error_code ec;
                if (std::filesystem::is_regular_file(file, ec)) continue;
                engine.Log().Write(LogKind::Error, "the picture " + file + " was not written");
                ++pictureFaults;
            }
        }
        if (scriptQuit || engine.QuitRequested()) break;
        // Without a tick count the script's end is the run's end, a tick after its last line.
        if (!options.ticks && hasScript && tick > player.GetScript().LastTick()) break;
    }
    int code = player.Faults() > 0 || pictureFaults > 0 ? 2 : 0;
    // The dump is written even after faults, since the state is then of most use.
    if (!options.dumpFile.empty() && !WriteStateDump(engine, options.dumpFile)) code = 2;
    if (recorder && !recorder->Finish(ran, &error)) {
        engine.Log().Write(LogKind::Error, error);
        code = 2;
    }
    return code;
}

}  // namespace zorvi
