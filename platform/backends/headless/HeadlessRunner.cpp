#include "platform/backends/headless/HeadlessRunner.h"

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/backends/headless/ScriptRecorder.h"
#include "platform/core/Engine.h"

namespace zorvi {

namespace {
// A run with neither a tick count nor a script must still end.
constexpr int64_t kDefaultTicks = 600;
}  // namespace

int RunHeadless(Engine& engine, const HeadlessOptions& options) {
    Script script;
    std::string error;
    if (!options.inputFile.empty()) {
        auto loaded = LoadScript(options.inputFile, &error);
        if (!loaded) {
            engine.log().Write(LogKind::Error, error);
            return 2;
        }
        script = std::move(*loaded);
    }
    std::unique_ptr<ScriptRecorder> recorder;
    if (!options.recordFile.empty()) {
        recorder = ScriptRecorder::Open(options.recordFile, options.recordNote, &error);
        if (!recorder) {
            engine.log().Write(LogKind::Error, error);
            return 2;
        }
    }
    const bool hasScript = !script.commands.empty();
    const int64_t lastTick = options.ticks ? *options.ticks : hasScript ? INT64_MAX : kDefaultTicks;
    ScriptPlayer player(engine, std::move(script));
    player.SetRecorder(recorder.get());

    engine.LoadScene(options.scene);
    engine.Tick();  // the boot tick; the first scene loads at its end
    if (engine.ActiveSceneName() != options.scene) return 1;

    int64_t ran = 0;
    for (int64_t tick = 1; tick <= lastTick; ++tick) {
        player.BeforeTick(tick);
        const bool picture = player.WantsPicture(tick);
        const bool wasDrawing = engine.Drawing();
        if (picture) engine.SetDrawing(true);
        engine.Tick();
        ran = tick;
        const bool scriptQuit = player.AfterTick(tick);
        if (picture) engine.SetDrawing(wasDrawing);
        if (scriptQuit || engine.QuitRequested()) break;
        // Without a tick count the script's end is the run's end, a tick after its last line.
        if (!options.ticks && hasScript && tick > player.GetScript().LastTick()) break;
    }
    int code = player.Faults() > 0 ? 2 : 0;
    if (!options.dumpFile.empty() && !WriteStateDump(engine, options.dumpFile)) code = 2;
    if (recorder && !recorder->Finish(ran, &error)) {
        engine.log().Write(LogKind::Error, error);
        code = 2;
    }
    return code;
}

}  // namespace zorvi
