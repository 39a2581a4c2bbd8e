#include "platform/ui/TextureCache.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

#include "platform/log/Log.h"
#include "platform/render/Renderer.h"

namespace zorvi {

namespace {
constexpr std::size_t kMaxFileBytes = 64u << 20;

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Debian's stb_image trusts a chunk's length before it knows the file holds that much (its
// pointer arithmetic then overflows), so every chunk is checked to lie inside the file first.
// Returns what is wrong, or nothing.
const char* PngLayoutFault(const std::vector<unsigned char>& bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        return "not a PNG file";
    std::size_t at = 8;
    bool sawData = false;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = BigEndian32(&bytes[at]);
        if (length > 0x7fffffffu || length > bytes.size() - at - 12)
            return "a chunk runs past the end of the file";
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (type == "IEND") return nullptr;
        // The decoder copies an empty first data chunk into a buffer it has not made yet.
        if (type == "IDAT" && !sawData && length == 0) return "an empty first image data chunk";
        sawData = sawData || type == "IDAT";
        at += 12 + std::size_t(length);
    }
    return "the file ends before its last chunk";
}
}  // namespace

bool TextureCache::IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '/' || name[0] == '.') return false;
    if (name.find("..") != std::string::npos || name.find("//") != std::string::npos) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
              c == '.' || c == '/'))
            return false;
    return true;
}

const UiTexture& TextureCache::Get(const std::string& folder, const std::string& name, Log& log) {
    auto [it, fresh] = textures_.try_emplace(name);
    UiTexture& t = it->second;
    if (!fresh) return t;
    if (!IsSafeName(name)) {
        log.Write(LogKind::Error, "texture \"" + name +
                                      "\" refused: not a plain file name under "
                                      "assets/textures; drawing the flat colour");
        return t;
    }
    const std::string path = folder + "/" + name;
    Result<DecodedPicture> read = ReadPicture(path);
    if (!read) {
        log.Write(LogKind::Error, "texture \"" + path + "\" not loaded (" + read.Error().message +
                                      "); drawing the flat colour");
        return t;
    }
    t.width = read->width;
    t.height = read->height;
    t.rgba = std::move(read->rgba);
    t.loaded = true;
    return t;
}

Result<DecodedPicture> TextureCache::ReadPicture(const std::string& path) {
    auto refused = [&](const char* why) { return Fault::Because(path, why ? why : "unreadable"); };
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const char* fault = !in.is_open()                  ? "unreadable"
                        : bytes.size() > kMaxFileBytes ? "larger than 64 MiB"
                                                       : PngLayoutFault(bytes);
    if (fault) return refused(fault);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        const char* why = pixels ? "too large" : stbi_failure_reason();
        if (pixels) stbi_image_free(pixels);
        return refused(why);
    }
    DecodedPicture picture{w, h,
                           std::vector<std::uint8_t>(pixels, pixels + size_t(w) * size_t(h) * 4)};
    stbi_image_free(pixels);
    return picture;
}

TextureHandle TextureCache::Handle(const std::string& folder, const std::string& name,
                                   Renderer* renderer, Log& log) {
    SetRenderer(renderer);
    const UiTexture& got = Get(folder, name, log);
    if (!got.loaded || !renderer_) return 0;
    UiTexture& t = textures_[name];
    if (!t.handle) {
        t.handle = renderer_->CreateTexture(t.width, t.height, t.rgba);
        if (!t.handle) {
            // The renderer said why; keep the flat colour and do not ask again.
            t.loaded = false;
            log.Write(LogKind::Error, "texture \"" + name +
                                          "\" could not be uploaded; drawing "
                                          "the flat colour");
        }
    }
    return t.handle;
}

void TextureCache::SetRenderer(Renderer* renderer) {
    if (renderer == renderer_) return;
    renderer_ = renderer;
    for (auto& [name, t] : textures_) t.handle = 0;
}

void TextureCache::Release() {
    for (auto& [name, t] : textures_) {
        if (t.handle && renderer_) renderer_->DestroyTexture(t.handle);
        t.handle = 0;
    }
}

}  // namespace zorvi
