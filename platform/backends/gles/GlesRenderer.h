#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/render/Font.h"
#include "platform/render/Renderer.h"

namespace zorvi {

// Settings fixed when the renderer is made.
struct GlesRendererOptions {
    int msaaSamples = -1;  // -1: DefaultSamples for the driver; 0 or 1: off; capped by the driver
    std::shared_ptr<FontLibrary> fonts;  // shared with the UI's text measurement; null: own one
    float renderScale = 1;  // the 3D scene and UI drawn at this fraction of the screen, then
                            // stretched; 0.25 to 1 (see ChooseFillSettings)
    ShadowQuality shadows = ShadowQuality::Automatic;  // see DefaultShadows
};

// OpenGL ES 3.0 renderer (also WebGL 2): sky, ground, lit meshes, blob shadows, transparent
// meshes, particles, then the UI. Needs a current GL ES 3.0 context for its whole life.
class GlesRenderer : public Renderer {
public:
    // Compiles shaders and makes buffers; null with a message when the context cannot do it.
    static std::unique_ptr<GlesRenderer> Create(const GlesRendererOptions& options,
                                                std::string* error);
    ~GlesRenderer() override;

    MeshHandle CreateMesh(const MeshData& mesh) override;
    void DestroyMesh(MeshHandle mesh) override;
    TextureHandle CreateTexture(int width, int height,
                                const std::vector<std::uint8_t>& rgba) override;
    TextureHandle CreateTexture(int width, int height, const std::vector<std::uint8_t>& rgba,
                                bool repeat) override;
    void DestroyTexture(TextureHandle texture) override;
    void Draw(const RenderFrame& frame) override;
    std::vector<std::uint8_t> ReadPixels(int width, int height) override;
    // Its errors and its fonts' go to `log`.
    void SetLog(Log* log) override;

    // The fonts text is drawn with.
    FontLibrary& Fonts();
    // Samples per pixel actually in use (1 when multisampling is off or unavailable).
    int MsaaSamples() const;
    // The fraction of the screen's pixels drawn in each direction.
    float RenderScale() const;
    // Whether shadows come from the sun's shadow map (else they are blobs).
    bool ShadowMapOn() const;
    // Draws the next frames at this scale (0.25 to 1; nonsense keeps the scale as it is).
    void SetRenderScale(float scale);

private:
    struct Impl;
    explicit GlesRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// What a device pays per frame for pixels: samples per pixel (-1: the driver's default, see
// DefaultSamples) and the render scale.
struct FillSettings {
    int msaaSamples = -1;
    float renderScale = 1;
};

// The fill settings for a screen of `pixelRatio` device pixels per layout pixel (2 to 3 on
// phones, 1 on most desktops): on dense screens multisampling is off (pixels too small for
// stairs to show) and at most 1.5 pixels per layout pixel are drawn. A given sample count
// (0, 1, 2, 4 or 8) or scale (0.25 to 1) wins; nonsense in either falls back to the default.
FillSettings ChooseFillSettings(float pixelRatio, int samplesAsked = -1, float scaleAsked = -1);

// Samples per pixel when neither the screen nor the player chose, from GL_RENDERER: 4 on a GPU,
// 1 on a rasteriser that runs on the CPU (Mesa's llvmpipe and softpipe, SwiftShader), where
// every sample costs the whole of its shading and memory (4x made a busy frame 2.7 times as
// long and took 25 MB more).
int DefaultSamples(std::string_view glRenderer);

// Whether `asked` means a shadow map on this GL_RENDERER: a map on a GPU, blobs on a CPU
// rasteriser (each of a shadow map's filtered taps costs a CPU its whole fill again).
bool UsesShadowMap(ShadowQuality asked, std::string_view glRenderer);

}  // namespace zorvi
