// Playing a long script: the player walks the script once, so the cost per tick stays flat
// however long the script is.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/core/Engine.h"

namespace {

std::string LongScript(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += std::to_string(i) + (i % 2 ? " keyDown a\n" : " keyUp a\n");
    return text;
}

void BM_PlayScript(benchmark::State& state) {
    const int lines = int(state.range(0));
    const auto script = zorvi::ParseScript(LongScript(lines));
    zorvi::Engine engine(zorvi::EngineConfig{});
    for (auto _ : state) {
        zorvi::ScriptPlayer player(engine, *script);
        for (int64_t tick = 1; tick <= lines; ++tick) {
            player.BeforeTick(tick);
            benchmark::DoNotOptimize(player.WantsPicture(tick));
            player.AfterTick(tick);
            engine.Input().BeginTick(1.0 / 60.0);  // the tick's input phase only
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_PlayScript)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
