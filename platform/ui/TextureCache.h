// PNG textures of Images: read once from assets/textures, uploaded to the renderer when one is
// attached. Reading needs no GPU, so a missing file is reported in headless runs too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/log/Result.h"
#include "platform/render/RenderFrame.h"

namespace zorvi {

class Log;
class Renderer;

/// A picture's pixels.
struct DecodedPicture {
    int width = 0, height = 0;       // pixels
    std::vector<std::uint8_t> rgba;  // rows top-down
};

/// One decoded file and its upload.
struct UiTexture {
    bool loaded = false;             // the file decoded
    int width = 0, height = 0;       // pixels
    std::vector<std::uint8_t> rgba;  // rows top-down, kept so a new renderer can take them
    TextureHandle handle = 0;        // in the current renderer; 0 before upload
};

/// Texture files by name, each read at most once per run.
class TextureCache {
public:
    /// Largest width or height accepted, in pixels.
    static constexpr int kMaxSide = 4096;

    /// The texture named `name` (a file under `folder`), reading it on first use; a name that
    /// cannot be read is logged once and then reads as not loaded.
    const UiTexture& Get(const std::string& folder, const std::string& name, Log& log);
    /// The handle of a texture in `renderer`, uploading on first use; 0 without one.
    TextureHandle Handle(const std::string& folder, const std::string& name, Renderer* renderer,
                         Log& log);
    /// Uses another renderer from now on; handles of the old one are forgotten, not freed.
    void SetRenderer(Renderer* renderer);
    /// Frees every uploaded texture in the current renderer.
    void Release();

    /// Reads a PNG file of at most kMaxSide pixels a side; the fault's message says what is
    /// wrong with it ("unreadable", "larger than 64 MiB", a fault of its layout or data).
    static Result<DecodedPicture> ReadPicture(const std::string& path);

    /// Whether a name may be read: no absolute paths, no "..", plain file-name characters.
    static bool IsSafeName(const std::string& name);

private:
    std::map<std::string, UiTexture> textures_;
    Renderer* renderer_ = nullptr;
};

}  // namespace zorvi
