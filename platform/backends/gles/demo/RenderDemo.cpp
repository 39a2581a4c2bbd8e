// Draws a small sample scene to check the renderer's look and speed.
//   zorvi_render_demo [--window] [--out demo.png] [--size 1280x720] [--msaa 4] [--bench 100]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/render/Png.h"

namespace {

using namespace zorvi;

struct DemoMeshes {
    MeshHandle box = 0, sphere = 0, capsule = 0, cylinder = 0;
};

// The matrices apply from right to left: scale first, then yaw about the object's own centre, then
// the move. Scaling last would stretch the position as well.
glm::mat4 Place(glm::vec3 position, float yawDegrees, glm::vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

// Splits 0xRRGGBB into 0..1 channels: 0xe0645a is 224, 100, 90 and becomes about 0.88, 0.39, 0.35.
glm::vec4 Rgb(int hex, float alpha = 1.0f) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, alpha};
}

// Refills the whole frame from the size and the time alone, so the same arguments give the same
// picture. The frame object is reused between calls; without clearing the draws first, meshes,
// sparks and HUD items would pile up.
void BuildScene(RenderFrame& f, const DemoMeshes& m, int width, int height, float t) {
    f.ClearDraws();
    f.camera.viewportWidth = width;
    f.camera.viewportHeight = height;
    f.camera.position = {0.0f, 3.4f, -7.5f};
    // A positive turn about x tips the +z axis downwards, from the raised camera towards the
    // ground where the scene stands.
    f.camera.rotation = glm::angleAxis(glm::radians(16.0f), glm::vec3(1, 0, 0));
    f.camera.fieldOfView = 55.0f;
    f.sky.horizon = glm::vec3(Rgb(0xdfeaf2));
    f.sky.zenith = glm::vec3(Rgb(0x6fa3d8));
    // Fog and horizon share a colour, so distant ground melts into the sky without a visible edge.
    f.fog.colour = f.sky.horizon;
    f.fog.start = 25.0f;
    f.fog.end = 90.0f;
    f.sun.direction = glm::normalize(glm::vec3(-0.45f, -0.75f, 0.5f));
    f.sun.colour = {1.0f, 0.95f, 0.86f};
    f.ambient = {0.50f, 0.55f, 0.64f};
    f.ground.colourA = glm::vec3(Rgb(0x9cc58a));
    f.ground.colourB = glm::vec3(Rgb(0x8fba7e));
    f.ground.lineColour = glm::vec3(Rgb(0x7fa870));

    // Moves the blue sphere's centre between heights 0.45 and 0.75, once in about 3.1 seconds.
    const float bob = 0.15f * std::sin(t * 2.0f);
    f.meshes.push_back(
        {m.box, Place({0.0f, 0.5f, 0.0f}, 20.0f + t * 20.0f, glm::vec3(1.0f)), Rgb(0xe0645a)});
    f.meshes.push_back(
        {m.sphere, Place({2.4f, 0.6f + bob, 1.2f}, 0.0f, glm::vec3(1.2f)), Rgb(0x5b8fd9)});
    f.meshes.push_back(
        {m.capsule, Place({-2.3f, 1.0f, 1.0f}, 0.0f, glm::vec3(1.0f)), Rgb(0xf2c25c)});
    f.meshes.push_back(
        {m.cylinder, Place({-4.5f, 0.75f, 6.0f}, 0.0f, {1.2f, 0.75f, 1.2f}), Rgb(0x77c2b0)});
    f.meshes.push_back(
        {m.box, Place({4.6f, 0.75f, 7.0f}, -30.0f, {1.5f, 1.5f, 1.5f}), Rgb(0xb58ad6)});
    // The translucent case: DrawShadowMap leaves this sphere out because its alpha is below 1,
    // while DrawShadows would still accept it.
    f.meshes.push_back(
        {m.sphere, Place({0.9f, 2.4f, 3.5f}, 0.0f, glm::vec3(0.8f)), Rgb(0xffffff, 0.45f)});
    // Six pillars alternate between x = -7 and x = 7 and run from z = 12 to z = 42, far enough to
    // show the fog setting in.
    for (int i = 0; i < 6; ++i) {
        const float z = 12.0f + 6.0f * static_cast<float>(i);
        f.meshes.push_back(
            {m.box, Place({i % 2 ? 7.0f : -7.0f, 1.0f, z}, 10.0f * i, {1, 2, 1}), Rgb(0xcfd6de)});
    }

    // A burst of sparks above the red box: points on a Fibonacci sphere, deterministic from t.
    const glm::vec3 burst{0.0f, 1.9f, 0.0f};
    // The burst grows from 0.9 to 1.3 units and snaps back once a second.
    const float spread = 0.9f + 0.4f * std::fmod(t, 1.0f);
    for (int i = 0; i < 64; ++i) {
        // The half-step offset keeps points off the poles: y runs from about 0.98 down to -0.98 in
        // equal steps, which spaces the points evenly over the sphere.
        const float k = (static_cast<float>(i) + 0.5f) / 64.0f;
        const float y = 1.0f - 2.0f * k, ring = std::sqrt(1.0f - y * y);
        const float a = static_cast<float>(i) * 2.399963f;  // golden angle
        // The fractional part scatters each spark between 0.55 and 1.0 of the spread without
        // random numbers. Spark 1 has fraction 0.618 and sits at about 0.83.
        const float reach =
            spread * (0.55f + 0.45f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f));
        const glm::vec3 p =
            burst + glm::vec3(std::cos(a) * ring, y * 0.8f, std::sin(a) * ring) * reach;
        // Blended orange sparks read on a bright ground; a few additive ones add glow.
        const float size = 0.17f * (1.3f - reach / spread * 0.6f);
        // Every fourth spark, 16 of the 64, is additive, larger and fainter. Size falls with
        // distance for both kinds, from about 0.165 near the middle to 0.119 at the rim before the
        // extra 1.8.
        if (i % 4 == 0) {
            f.particles.push_back({p, size * 1.8f, Rgb(0xffc46b, 0.6f), true});
        } else {
            f.particles.push_back({p, size, Rgb(i % 2 ? 0xff8a2a : 0xffb24a, 0.95f), false});
        }
    }

    // HUD: a status panel, a health bar, a joystick and a button.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // HUD coordinates are pixels with y pointing up from the bottom. At height 720 the scale is 1
    // and the panel below spans y 592 to 696, leaving 24 pixels to the top. Items on the right are
    // measured from w, so they stay at the edge at other aspect ratios.
    const float s = h / 720.0f;  // scale the HUD with the screen height
    f.AddQuad({24 * s, h - 128 * s, 300 * s, 104 * s}, Rgb(0x1d2733, 0.72f), 18 * s);
    // AddText hands back the item it added, and the title is made bold through that reference.
    f.AddText("ZORVI", {44 * s, h - 76 * s, 260 * s, 40 * s}, 30 * s, Rgb(0xffffff), HAlign::Left,
              VAlign::Middle)
        .bold = true;
    f.AddText("Score 1 250   Wave 3", {44 * s, h - 104 * s, 260 * s, 24 * s}, 18 * s, Rgb(0xc9d6e3),
              HAlign::Left, VAlign::Middle);
    f.AddQuad({w - 324 * s, h - 64 * s, 300 * s, 28 * s}, Rgb(0x1d2733, 0.72f), 14 * s);
    f.AddQuad({w - 320 * s, h - 60 * s, 220 * s, 20 * s}, Rgb(0x7ad67a), 10 * s);
    // The text uses the bar's own rect for vertical centring; cutting 14 off its width afterwards
    // makes the right-aligned text end before the rounded end of the bar.
    f.AddText("HP 72", {w - 324 * s, h - 64 * s, 300 * s, 28 * s}, 15 * s, Rgb(0xffffff),
              HAlign::Right, VAlign::Middle)
        .rect.width -= 14 * s;

    UiQuad& pad = f.AddQuad({40 * s, 40 * s, 200 * s, 200 * s}, Rgb(0xffffff, 0.22f));
    pad.circle = true;
    // Both circles are centred at (140, 140) before scaling, so the knob sits in the middle of the
    // pad. Moving one means moving the other.
    UiQuad& knob = f.AddQuad({100 * s, 100 * s, 80 * s, 80 * s}, Rgb(0xffffff, 0.75f));
    knob.circle = true;

    // The radius is half the height of 72, which turns the button's ends into half circles.
    f.AddQuad({w / 2 - 130 * s, 36 * s, 260 * s, 72 * s}, Rgb(0x2f7fd6), 36 * s);
    f.AddText("Play", {w / 2 - 130 * s, 36 * s, 260 * s, 72 * s}, 32 * s, Rgb(0xffffff),
              HAlign::Centre, VAlign::Middle)
        .bold = true;
    f.AddText("Hold the left circle to move.\nTap the button to start a new run.",
              {w - 380 * s, 40 * s, 340 * s, 80 * s}, 17 * s, Rgb(0x1d2733, 0.85f), HAlign::Right,
              VAlign::Bottom);
}

// Accepts sizes from 1x1 to 8192x8192. A failed parse may already have overwritten w, which does
// no harm in main because it then prints the usage and exits.
bool ParseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

}  // namespace

// Parses the options, opens a window or an offscreen surface, and then either animates until
// closed or writes one picture and optionally measures speed. The exit code is 2 for bad options,
// 1 when the display, window, renderer or PNG fails, and 0 otherwise.
int main(int argc, char** argv) {
    bool windowed = false;
    std::string out = "zorvi_render_demo.png";
    int width = 1280, height = 720, msaa = 4, bench = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches none of the branches below and ends in the usage
        // message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--window") {
            windowed = true;
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--size" && hasValue && ParseSize(argv[i + 1], width, height)) {
            // ParseSize looked at the next argument without moving i, so the value is stepped over
            // here.
            ++i;
        } else if (arg == "--msaa" && hasValue) {
            msaa = std::atoi(argv[++i]);
        } else if (arg == "--bench" && hasValue) {
            // Text that isn't a number counts as 0 and is raised to 1, so a bench above zero means
            // that the option was given.
            bench = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--window] [--out file.png] [--size WxH] [--msaa N] "
                         "[--bench FRAMES]\n",
                         argv[0]);
            return 2;
        }
    }
    if (windowed) {
        std::string why;
        if (!SdlDisplayAvailable(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
    }

    SdlWindowOptions options;
    options.offscreen = !windowed;
    options.width = width;
    options.height = height;
    std::string error;
    // The window has to come before the renderer, whose GL calls need a current context.
    auto window = SdlWindow::Create(options, &error);
    if (!window) {
        std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
        return 1;
    }
    GlesRendererOptions rendererOptions;
    rendererOptions.msaaSamples = msaa;
    auto renderer = GlesRenderer::Create(rendererOptions, &error);
    if (!renderer) {
        std::fprintf(stderr, "cannot start the renderer: %s\n", error.c_str());
        return 1;
    }
    DemoMeshes meshes{renderer->CreateMesh(MakeBox()), renderer->CreateMesh(MakeSphere()),
                      renderer->CreateMesh(MakeCapsule()), renderer->CreateMesh(MakeCylinder())};

    RenderFrame frame;
    // With --bench the windowed run also takes the path below: one saved picture, then the
    // measurement.
    if (windowed && bench == 0) {
        // Interactive look: runs until the window closes or Escape is pressed.
        float t = 0.0f;
        for (bool running = true; running;) {
            const SdlPoll poll = window->PollEvents();
            if (poll.signals.quit) running = false;
            for (const InputEvent& e : poll.input)
                if (e.type == InputEventType::KeyDown && e.key == "escape") running = false;
            BuildScene(frame, meshes, window->DrawableWidth(), window->DrawableHeight(), t);
            renderer->Draw(frame);
            window->Swap();
            // Time advances by a fixed step per frame, not by the clock, so the animation runs
            // twice as fast if frames are shown at 120 Hz.
            t += 1.0f / 60.0f;
        }
        return 0;
    }

    // The drawable can differ from the requested size, for instance on high-density displays.
    // Drawing, reading back and saving must all use the same numbers.
    width = window->DrawableWidth();
    height = window->DrawableHeight();
    BuildScene(frame, meshes, width, height, 0.0f);
    renderer->Draw(frame);
    const std::vector<std::uint8_t> pixels = renderer->ReadPixels(width, height);
    if (!SavePng(out, width, height, pixels, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Asks the renderer for the sample count instead of printing the option, since EnsureTargets
    // can fall back to single sampling.
    std::printf("wrote %s (%dx%d, %s, MSAA %dx)\n", out.c_str(), width, height,
                window->GlVersion().c_str(), renderer->MsaaSamples());

    if (bench > 0) {
        using Clock = std::chrono::steady_clock;
        // The clock starts after the picture above was drawn and saved, so first-frame setup and
        // PNG writing stay out of the average.
        const auto start = Clock::now();
        for (int i = 0; i < bench; ++i) {
            BuildScene(frame, meshes, width, height, static_cast<float>(i) / 60.0f);
            renderer->Draw(frame);
            renderer->ReadPixels(1, 1);  // waits for the GPU, so each frame is really finished
            window->Swap();
        }
        // The average covers the full loop: building the scene, drawing, the one-pixel read and
        // the swap. bench is at least 1 here, so the division is defined.
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() / bench;
        std::printf("average frame: %.2f ms over %d frames at %dx%d (MSAA %dx)\n", ms, bench, width,
                    height, renderer->MsaaSamples());
    }
    return 0;
}
