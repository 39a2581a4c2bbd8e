#include "platform/backends/headless/HeadlessRunner.h"

#include <fstream>
#include <sstream>

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/core/Engine.h"

namespace zorvi {

namespace {
// A run with neither a tick count nor a script must still end.
constexpr int64_t kDefaultTicks = 600;
}  // namespace

int RunHeadless(Engine& engine, const HeadlessOptions& options) {
    Script script;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile, std::ios::binary);
        if (!in) {
            engine.log().Write(LogKind::Error, "cannot read the input script " + options.inputFile);
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto parsed = ParseScript(text.str(), &error);
        if (!parsed) {
            engine.log().Write(LogKind::Error, options.inputFile + ": " + error);
            return 2;
        }
        script = std::move(*parsed);
    }
    const bool hasScript = !script.commands.empty();
    const int64_t lastTick = options.ticks ? *options.ticks : hasScript ? INT64_MAX : kDefaultTicks;
    ScriptPlayer player(engine, std::move(script));

    engine.LoadScene(options.scene);
    engine.Tick();  // the boot tick; the first scene loads at its end
    if (engine.ActiveSceneName() != options.scene) return 1;

    for (int64_t tick = 1; tick <= lastTick; ++tick) {
        player.BeforeTick(tick);
        const bool picture = player.WantsPicture(tick);
        const bool wasDrawing = engine.Drawing();
        if (picture) engine.SetDrawing(true);
        engine.Tick();
        const bool scriptQuit = player.AfterTick(tick);
        if (picture) engine.SetDrawing(wasDrawing);
        if (scriptQuit || engine.QuitRequested()) break;
        // Without a tick count the script's end is the run's end, a tick after its last line.
        if (!options.ticks && hasScript && tick > player.GetScript().LastTick()) break;
    }
    if (!options.dumpFile.empty() && !WriteStateDump(engine, options.dumpFile)) return 2;
    return player.Faults() > 0 ? 2 : 0;
}

}  // namespace zorvi
