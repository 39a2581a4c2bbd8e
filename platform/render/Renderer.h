#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/MeshData.h"
#include "platform/render/RenderFrame.h"

namespace zorvi {

class Log;

// What the engine needs from a graphics back end. Every call is safe with bad input: invalid
// meshes or textures give handle 0, unknown handles are skipped when drawing.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Uploads a mesh; returns 0 (and logs why) when the data cannot be drawn.
    virtual MeshHandle CreateMesh(const MeshData& mesh) = 0;
    // Frees a mesh; unknown handles are ignored.
    virtual void DestroyMesh(MeshHandle mesh) = 0;
    // Uploads width * height RGBA bytes, first row at the top; returns 0 on bad input.
    virtual TextureHandle CreateTexture(int width, int height,
                                        const std::vector<std::uint8_t>& rgba) = 0;
    // The same, mipmapped, repeating past uv 0..1 when `repeat` (else clamped to the edge).
    virtual TextureHandle CreateTexture(int width, int height,
                                        const std::vector<std::uint8_t>& rgba, bool repeat) {
        (void)repeat;
        return CreateTexture(width, height, rgba);
    }
    // Frees a texture; unknown handles are ignored.
    virtual void DestroyTexture(TextureHandle texture) = 0;
    // Draws the whole frame into the current target (sky, world, particles, then UI).
    virtual void Draw(const RenderFrame& frame) = 0;
    // RGBA bytes of the last drawn frame, rows TOP-DOWN (PNG order), width * height * 4 bytes;
    // the area is taken from the bottom-left corner and clipped to what was drawn (zeros outside).
    virtual std::vector<std::uint8_t> ReadPixels(int width, int height) = 0;
    // Where its errors go: the log of the run it draws for (null: standard error). The host
    // points it at each game it attaches the renderer to, and away again before that game ends.
    virtual void SetLog(Log*) {}
};

}  // namespace zorvi
