#include "platform/render/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

#include <algorithm>
#include <string_view>

namespace zorvi {

namespace {
std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
}  // namespace

// Debian's stb_image trusts a chunk's length before it knows the file holds that much (its
// pointer arithmetic then overflows), so every chunk is checked to lie inside the file first.
const char* PngLayoutFault(const std::vector<std::uint8_t>& bytes) {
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

bool DecodePng(const std::vector<std::uint8_t>& bytes, int maxSide, int* width, int* height,
               std::vector<std::uint8_t>* rgba, std::string* fault) {
    if (const char* layout = PngLayoutFault(bytes)) {
        *fault = layout;
        return false;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        const char* why = pixels ? "too large" : stbi_failure_reason();
        if (pixels) stbi_image_free(pixels);
        *fault = why ? why : "unreadable";
        return false;
    }
    rgba->assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    *width = w;
    *height = h;
    return true;
}

bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
             std::string* error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = "image size does not match its pixel data";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace zorvi
