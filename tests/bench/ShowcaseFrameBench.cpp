// How long one frame of the showcase takes to draw with the real renderer (Mesa's software
// renderer when there is no GPU), at 1280x720.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/Game.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"

namespace {
void ShowcaseFrame(benchmark::State& state) {
    zorvi::Options options;
    options.headless = true;
    options.testTypes = true;
    options.prefsFile = (std::filesystem::temp_directory_path() /
                         ("zorvi-bench-prefs-" + std::to_string(::getpid()) + ".json"))
                            .string();
    zorvi::Game game(options);
    zorvi::Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    engine.LoadScene("Showcase");
    engine.Tick();
    engine.Tick();
    auto* render = engine.GetSubsystem<zorvi::RenderSystem>();
    const auto picture = std::filesystem::temp_directory_path() /
                         ("zorvi-bench-" + std::to_string(::getpid()) + ".png");
    if (!render->CapturePicture(engine, picture.string()) || !render->GetRenderer()) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (auto _ : state) {
        engine.Tick();
        render->DrawPhase(engine);
        // Reading one pixel waits for the frame to finish.
        benchmark::DoNotOptimize(render->GetRenderer()->ReadPixels(1, 1));
    }
    std::filesystem::remove(picture);
}
BENCHMARK(ShowcaseFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
