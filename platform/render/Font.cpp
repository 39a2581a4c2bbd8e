#include "platform/render/Font.h"

#include <cstring>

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

namespace {
std::uint32_t Be(const std::vector<unsigned char>& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
    return v;
}

// stb_truetype reads tables, glyph offsets and metrics where the file says they are, without
// bounds checks: a damaged font must be refused before it gets there.
bool TablesWithinFile(const std::vector<unsigned char>& d, std::size_t font, std::string* why) {
    const std::size_t size = d.size();
    if (font + 12 > size) return *why = "table directory past the end", false;
    const std::size_t tables = Be(d, font + 4, 2);
    if (font + 12 + tables * 16 > size) return *why = "table directory past the end", false;
    std::size_t at[8] = {};
    std::size_t length[8] = {};
    const char* needed[8] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap", nullptr};
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t entry = font + 12 + t * 16;
        const std::size_t offset = Be(d, entry + 8, 4), len = Be(d, entry + 12, 4);
        if (offset > size || len > size - offset) return *why = "a table past the end", false;
        for (int n = 0; needed[n]; ++n)
            if (std::memcmp(&d[entry], needed[n], 4) == 0) at[n] = offset, length[n] = len;
    }
    for (int n = 0; needed[n]; ++n)
        if (length[n] == 0) return *why = std::string("no ") + needed[n] + " table", false;
    if (length[0] < 54 || length[1] < 36 || length[3] < 6)
        return *why = "short header tables", false;
    const std::size_t glyphs = Be(d, at[3] + 4, 2);
    const bool longLoca = Be(d, at[0] + 50, 2) != 0;
    const std::size_t metrics = Be(d, at[1] + 34, 2);
    if (metrics == 0 || metrics * 4 > length[2] ||
        (glyphs > metrics && length[2] < metrics * 4 + (glyphs - metrics) * 2))
        return *why = "glyph metrics past their table", false;
    if ((glyphs + 1) * (longLoca ? 4 : 2) > length[4])
        return *why = "glyph offsets past their table", false;
    // Character maps: each subtable, and a format 4 one's segment arrays, inside the table.
    const std::size_t cmap = at[6], cmapLength = length[6];
    if (cmapLength < 4) return *why = "short cmap table", false;
    const std::size_t maps = Be(d, cmap + 2, 2);
    if (4 + maps * 8 > cmapLength) return *why = "cmap records past their table", false;
    for (std::size_t m = 0; m < maps; ++m) {
        const std::size_t sub = Be(d, cmap + 4 + m * 8 + 4, 4);
        if (sub + 8 > cmapLength) return *why = "a cmap subtable past its table", false;
        const std::uint32_t format = Be(d, cmap + sub, 2);
        const std::size_t subLength =
            format >= 8 ? Be(d, cmap + sub + 4, 4) : Be(d, cmap + sub + 2, 2);
        if (subLength > cmapLength - sub) return *why = "a cmap subtable past its table", false;
        if (format == 4 && (subLength < 14 || 16 + Be(d, cmap + sub + 6, 2) * 4u > subLength))
            return *why = "cmap segments past their subtable", false;
        if (format == 12 && (subLength < 16 || Be(d, cmap + sub + 12, 4) > (subLength - 16) / 12))
            return *why = "cmap groups past their subtable", false;
    }
    std::size_t previous = 0;
    for (std::size_t g = 0; g <= glyphs; ++g) {
        std::size_t o = longLoca ? Be(d, at[4] + g * 4, 4) : Be(d, at[4] + g * 2, 2) * 2u;
        if (o < previous || o > length[5]) return *why = "a glyph past its table", false;
        previous = o;
    }
    return true;
}
}  // namespace

bool Font::LoadMemory(std::vector<unsigned char> bytes, std::string* error) {
    info_.reset();
    glyphs_.clear();
    data_ = std::move(bytes);
    // stb_truetype trusts its input, so reject what is obviously not a font before handing it over.
    const int offset = data_.size() >= 12 ? stbtt_GetFontOffsetForIndex(data_.data(), 0) : -1;
    auto info = std::make_unique<stbtt_fontinfo>();
    std::string why;
    if (offset >= 0 && !TablesWithinFile(data_, static_cast<std::size_t>(offset), &why)) {
        if (error) *error = "not a usable TrueType font (" + why + ")";
        data_.clear();
        return false;
    }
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
