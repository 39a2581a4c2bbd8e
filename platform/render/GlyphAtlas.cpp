#include "platform/render/Font.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/render/RenderLog.h"

// Each file that calls stb_truetype compiles the part it uses, privately (STBTT_STATIC).
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace zorvi {

namespace {
constexpr int kMaxAtlasHeight = 2048;

// Versions are unique across all atlases, so a GPU copy can never mistake a new atlas for an old
// one that lived at the same address.
std::uint64_t NextAtlasVersion() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1);
}
}  // namespace

GlyphAtlas::GlyphAtlas(const Font& font, int pixelSize, Log* log)
    : font_(font),
      pixelSize_(std::clamp(pixelSize, FontLibrary::kMinPixelSize, FontLibrary::kMaxPixelSize)),
      pixels_(static_cast<std::size_t>(width_ * height_), 0),
      version_(NextAtlasVersion()),
      log_(log) {}

bool GlyphAtlas::Reserve(int w, int h, int& outX, int& outY) {
    if (w + 2 > width_) return false;
    if (shelfX_ + w + 1 > width_) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 1;
        shelfHeight_ = 0;
    }
    while (shelfY_ + h + 1 > height_) {
        if (height_ * 2 > kMaxAtlasHeight) return false;
        height_ *= 2;  // rows are appended at the bottom, so placed glyphs keep their texels
        pixels_.resize(static_cast<std::size_t>(width_ * height_), 0);
    }
    outX = shelfX_;
    outY = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const AtlasGlyph& GlyphAtlas::Get(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    AtlasGlyph g;
    const stbtt_fontinfo* info = font_.Info();
    if (info) {
        const int index = font_.GlyphIndex(cp);
        const float scale = font_.Scale(static_cast<float>(pixelSize_));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(info, index, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            int ax = 0, ay = 0;
            if (Reserve(w, h, ax, ay)) {
                stbtt_MakeGlyphBitmap(info, pixels_.data() + ay * width_ + ax, w, h, width_, scale,
                                      scale, index);
                g = {ax, ay, w, h, x0, -y0};
                version_ = NextAtlasVersion();
            } else if (!reportedFull_) {
                reportedFull_ = true;
                RenderLogError(log_, "glyph atlas full at " + std::to_string(pixelSize_) +
                                         " px; further new glyphs are left blank");
            }
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

}  // namespace zorvi
