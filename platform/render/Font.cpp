#include "platform/render/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include "platform/render/RenderLog.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace zorvi {

namespace {
constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxAtlasHeight = 2048;

// Versions are unique across all atlases, so a GPU copy can never mistake a new atlas for an old
// one that lived at the same address.
std::uint64_t NextAtlasVersion() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1);
}
}  // namespace

Font::Font() = default;
Font::~Font() = default;

bool Font::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "font file not found: " + path;
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (!LoadMemory(std::move(bytes), error)) {
        if (error) *error += " (" + path + ")";
        return false;
    }
    return true;
}

bool Font::LoadMemory(std::vector<unsigned char> bytes, std::string* error) {
    info_.reset();
    glyphs_.clear();
    data_ = std::move(bytes);
    // stb_truetype trusts its input, so reject what is obviously not a font before handing it over.
    const int offset = data_.size() >= 12 ? stbtt_GetFontOffsetForIndex(data_.data(), 0) : -1;
    auto info = std::make_unique<stbtt_fontinfo>();
    if (offset < 0 || !stbtt_InitFont(info.get(), data_.data(), offset)) {
        if (error) *error = "not a TrueType font";
        data_.clear();
        return false;
    }
    stbtt_GetFontVMetrics(info.get(), &ascent_, &descent_, &lineGap_);
    if (ascent_ - descent_ <= 0) {
        if (error) *error = "font has no usable vertical metrics";
        data_.clear();
        return false;
    }
    info_ = std::move(info);
    return true;
}

float Font::Scale(float px) const {
    return info_ ? stbtt_ScaleForMappingEmToPixels(info_.get(), px) : 0.0f;
}

FontMetrics Font::Metrics(float px) const {
    const float s = Scale(px);
    return {static_cast<float>(ascent_) * s, static_cast<float>(descent_) * s,
            static_cast<float>(ascent_ - descent_ + lineGap_) * s};
}

const Font::GlyphInfo& Font::Lookup(char32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo g;
    if (info_) {
        g.index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(cp));
        int lsb = 0;
        stbtt_GetGlyphHMetrics(info_.get(), g.index, &g.advance, &lsb);
    }
    return glyphs_.emplace(cp, g).first->second;
}

float Font::Advance(char32_t cp, float px) const {
    return static_cast<float>(Lookup(cp).advance) * Scale(px);
}

float Font::Kerning(char32_t left, char32_t right, float px) const {
    if (!info_) return 0.0f;
    const int k = stbtt_GetGlyphKernAdvance(info_.get(), Lookup(left).index, Lookup(right).index);
    return static_cast<float>(k) * Scale(px);
}

int Font::GlyphIndex(char32_t cp) const {
    return Lookup(cp).index;
}

GlyphAtlas::GlyphAtlas(const Font& font, int pixelSize)
    : font_(font),
      pixelSize_(std::clamp(pixelSize, FontLibrary::kMinPixelSize, FontLibrary::kMaxPixelSize)),
      pixels_(static_cast<std::size_t>(width_ * height_), 0),
      version_(NextAtlasVersion()) {}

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
                RenderLogError("glyph atlas full at " + std::to_string(pixelSize_) +
                               " px; further new glyphs are left blank");
            }
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

FontLibrary::FontLibrary() {
    faces_[0].path = kRegularPath;
    faces_[1].path = kBoldPath;
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::SetFontPaths(std::string regular, std::string bold) {
    atlases_.clear();
    faces_[0] = Face{std::move(regular), nullptr, false};
    faces_[1] = Face{std::move(bold), nullptr, false};
    lastError_.clear();
}

const Font* FontLibrary::Load(Face& face) {
    if (!face.tried) {
        face.tried = true;
        auto font = std::make_unique<Font>();
        std::string error;
        if (font->LoadFile(face.path, &error)) {
            face.font = std::move(font);
        } else {
            lastError_ = error;
            RenderLogError(error + "; text in this face will not be drawn");
        }
    }
    return face.font.get();
}

const Font* FontLibrary::GetFont(bool bold) {
    if (bold) {
        if (const Font* f = Load(faces_[1])) return f;
    }
    return Load(faces_[0]);
}

GlyphAtlas* FontLibrary::GetAtlas(bool bold, float fontSize) {
    const Font* font = GetFont(bold);
    if (!font || !std::isfinite(fontSize)) return nullptr;
    const int px =
        std::clamp(static_cast<int>(std::lround(fontSize)), kMinPixelSize, kMaxPixelSize);
    // Key by the face actually used, so a missing bold shares the regular atlases.
    const int faceKey = font == faces_[1].font.get() ? 1 : 0;
    auto& slot = atlases_[{faceKey, px}];
    if (!slot) slot = std::make_unique<GlyphAtlas>(*font, px);
    return slot.get();
}

}  // namespace zorvi
