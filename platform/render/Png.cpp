/*
 * Reads and writes PNG files through the stb libraries and shrinks pixel data for mipmaps, with
 * pixels held as four tightly packed bytes. DecodePng runs PngLayoutFault over the chunks first
 * and calls the decoder only when that finds nothing wrong, then copies the result and frees the
 * decoder's buffer. The macros build both stb implementations here with static linkage, so they do
 * not clash with another copy at link time.
 */
#include "platform/render/Png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// Caps each side inside the decoder as well, so a maxSide above 4096 lets no larger image through.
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
    // Twelve bytes is the smallest chunk: length, type and checksum, four each. The condition also
    // keeps the subtraction below from wrapping round.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = BigEndian32(&bytes[at]);
        if (length > 0x7fffffffu || length > bytes.size() - at - 12)
            return "a chunk runs past the end of the file";
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // The walk ends here, so bytes after this chunk are not looked at.
        if (type == "IEND") return nullptr;
        // The decoder copies an empty first data chunk into a buffer it has not made yet.
        if (type == "IDAT" && !sawData && length == 0) return "an empty first image data chunk";
        sawData = sawData || type == "IDAT";
        // A 13-byte chunk at 8 moves the walk to 8 + 12 + 13 = 33.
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
    // The size and pixel outputs are written only after this check, so a failed call leaves them
    // as they were.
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

// An odd side folds its last column or row into the final block: width 5 gives two output columns,
// from source columns 0-1 and 2-4. A side of 1 stays 1, so a 1 x 4 image averages two pixels at a
// time.
std::vector<std::uint8_t> HalveImage(const std::vector<std::uint8_t>& rgba, int* width,
                                     int* height) {
    const int w = *width, h = *height;
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    // Which source columns (rows) fall to each output column (row): two, three at an odd end.
    const auto span = [](int i, int half, int full, int* from, int* to) {
        *from = std::min(2 * i, full - 1);
        *to = i == half - 1 ? full : std::min(full, 2 * i + 2);
    };
    std::vector<std::uint8_t> out(std::size_t(hw) * std::size_t(hh) * 4);
    for (int y = 0; y < hh; ++y) {
        int y0, y1;
        span(y, hh, h, &y0, &y1);
        for (int x = 0; x < hw; ++x) {
            int x0, x1;
            span(x, hw, w, &x0, &x1);
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                        sum += rgba[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4 +
                                    std::size_t(c)];
                // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives 12 /
                // 4 = 3, not 2.
                out[(std::size_t(y) * std::size_t(hw) + std::size_t(x)) * 4 + std::size_t(c)] =
                    std::uint8_t((sum + n / 2) / n);
            }
        }
    }
    *width = hw;
    *height = hh;
    return out;
}

}  // namespace zorvi
