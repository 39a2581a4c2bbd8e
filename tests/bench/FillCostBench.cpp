// What a frame of the play scene costs to draw on this machine's GL (Mesa's software renderer
// without a GPU), by sample count and render scale: phones pay for every pixel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/Game.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"

using namespace zorvi;

namespace {
// Arguments: width, height, samples, render scale in per cent.
void PlayFrame(benchmark::State& state) {
    SdlWindowOptions w;
    w.offscreen = true;
    w.width = int(state.range(0));
    w.height = int(state.range(1));
    std::string why;
    auto window = SdlWindow::Create(w, &why);
    if (!window) {
        state.SkipWithError(why.c_str());
        return;
    }
    Options options;
    options.headless = true;
    options.width = w.width;
    options.height = w.height;
    options.prefsFile = (std::filesystem::temp_directory_path() /
                         ("zorvi-bench-fill-" + std::to_string(::getpid()) + ".json"))
                            .string();
    Game game(options);
    GlesRendererOptions r;
    r.fonts = game.Fonts();
    r.msaaSamples = int(state.range(2));
    r.renderScale = float(state.range(3)) / 100.0f;
    auto renderer = GlesRenderer::Create(r, &why);
    if (!renderer) {
        state.SkipWithError(why.c_str());
        return;
    }
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    game.AttachRenderer(renderer.get());
    engine.LoadScene("GamePlay");
    for (int i = 0; i < 120; ++i) engine.Tick();  // past the fade, turrets rising
    auto* render = engine.GetSubsystem<RenderSystem>();
    for (auto _ : state) {
        render->DrawPhase(engine);
        // Reading one pixel waits for the frame to finish.
        benchmark::DoNotOptimize(renderer->ReadPixels(1, 1));
    }
    game.AttachRenderer(nullptr);
    std::filesystem::remove(options.prefsFile);
}
BENCHMARK(PlayFrame)
    ->ArgNames({"w", "h", "samples", "scale%"})
    ->Args({1280, 720, 4, 100})
    ->Args({1280, 720, 1, 100})
    ->Args({2400, 1080, 4, 100})
    ->Args({2400, 1080, 1, 100})
    ->Args({2400, 1080, 1, 75})
    ->Args({2400, 1080, 1, 50})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
}  // namespace

BENCHMARK_MAIN();
