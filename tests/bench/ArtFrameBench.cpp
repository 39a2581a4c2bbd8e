// What the modelled art costs against the primitive shapes: one busy frame of a fight at
// 1280x720 on this machine's GL (Mesa's software renderer without a GPU), drawn both ways in
// the same run, one frame of each in turn so that the machine's load falls on both alike.
// Prints the median of each and their ratio; the target is at most 1.5.
// Usage: zorvi_art_frame_bench [FRAMES (200)] [ASSETS DIR (the game's)]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Game.h"
#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"

using namespace zorvi;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    SdlWindowOptions w;
    w.offscreen = true;
    w.width = 1280;
    w.height = 720;
    std::string why;
    auto window = SdlWindow::Create(w, &why);
    if (!window) {
        std::fprintf(stderr, "art-frame bench: no offscreen window: %s\n", why.c_str());
        return 1;
    }
    Options options;
    options.headless = true;
    if (argc > 2) options.assetsDir = argv[2];  // another data folder, such as new models'
    options.width = w.width;
    options.height = w.height;
    options.prefsFile = (std::filesystem::temp_directory_path() /
                         ("zorvi-bench-art-" + std::to_string(::getpid()) + ".json"))
                            .string();
    Game game(options);
    GlesRendererOptions r;
    r.fonts = game.Fonts();
    auto renderer = GlesRenderer::Create(r, &why);
    if (!renderer) {
        std::fprintf(stderr, "art-frame bench: no renderer: %s\n", why.c_str());
        return 1;
    }
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    game.AttachRenderer(renderer.get());
    engine.LoadScene("GamePlay");
    // Ten seconds in: every turret risen and firing, shots in the air.
    for (int i = 0; i < 600; ++i) engine.Tick();
    auto* render = engine.GetSubsystem<RenderSystem>();
    const auto draw = [&](bool modelled) {
        render->Art().SetEnabled(modelled);
        const auto start = std::chrono::steady_clock::now();
        render->DrawPhase(engine);
        (void)renderer->ReadPixels(1, 1);  // waits for the frame to finish
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    draw(true);  // the models' first upload is not a frame's cost
    draw(false);
    std::vector<double> primitive, modelled;
    for (int i = 0; i < frames; ++i) {
        primitive.push_back(draw(false));
        modelled.push_back(draw(true));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double p = median(primitive), m = median(modelled);
    std::printf("busy fight frame, 1280x720, %s, %d frames each, shadows: %s\n",
                reinterpret_cast<const char*>(renderer->MsaaSamples() > 1 ? "msaa" : "no msaa"),
                frames, renderer->ShadowMapOn() ? "map" : "blobs");
    std::printf(
        "primitive art: median %.2f ms\nmodelled art:  median %.2f ms\nratio %.2f "
        "(target at most 1.5)\n",
        p, m, m / p);
    game.AttachRenderer(nullptr);
    std::filesystem::remove(options.prefsFile);
    return 0;
}
