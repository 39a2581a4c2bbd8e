#pragma once

#include <memory>
#include <string>

#include "platform/render/Font.h"
#include "platform/render/Renderer.h"

namespace zorvi {

// Settings fixed when the renderer is made.
struct GlesRendererOptions {
    int msaaSamples = 4;                 // 0 or 1 turns multisampling off; capped by the driver
    std::shared_ptr<FontLibrary> fonts;  // shared with the UI's text measurement; null: own one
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
    void DestroyTexture(TextureHandle texture) override;
    void Draw(const RenderFrame& frame) override;
    std::vector<std::uint8_t> ReadPixels(int width, int height) override;

    // The fonts text is drawn with.
    FontLibrary& Fonts();
    // Samples per pixel actually in use (1 when multisampling is off or unavailable).
    int MsaaSamples() const;

private:
    struct Impl;
    explicit GlesRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zorvi
