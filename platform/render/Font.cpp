#include "platform/render/Font.h"

#include <fstream>

#include "platform/render/FontCheck.h"

// Each file that calls stb_truetype compiles the part it uses, privately (STBTT_STATIC).
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace zorvi {

Font::Font() = default;
Font::~Font() = default;

Result<Done> Font::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fault{path, "", "a font file", "font file not found: " + path};
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    Result<Done> loaded = LoadMemory(std::move(bytes));
    if (loaded) return loaded;
    Fault fault = loaded.Error();
    fault.file = path;
    fault.message += " (" + path + ")";
    return fault;
}

Result<Done> Font::LoadMemory(std::vector<unsigned char> bytes) {
    info_.reset();
    glyphs_.clear();
    data_ = std::move(bytes);
    // stb_truetype trusts its input, so reject what is obviously not a font before handing it over.
    // The collection header's first font offset ends at byte 16.
    const int offset = data_.size() >= 16 ? stbtt_GetFontOffsetForIndex(data_.data(), 0) : -1;
    auto info = std::make_unique<stbtt_fontinfo>();
    auto refused = [&](std::string expected, std::string message) {
        data_.clear();
        return Fault{"", "", std::move(expected), std::move(message)};
    };
    std::string why;
    if (offset >= 0 && !CheckTrueType(data_, static_cast<std::size_t>(offset), &why))
        return refused("a usable TrueType font", "not a usable TrueType font (" + why + ")");
    if (offset < 0 || !stbtt_InitFont(info.get(), data_.data(), offset))
        return refused("a TrueType font", "not a TrueType font");
    stbtt_GetFontVMetrics(info.get(), &ascent_, &descent_, &lineGap_);
    if (ascent_ - descent_ <= 0)
        return refused("usable vertical metrics", "font has no usable vertical metrics");
    info_ = std::move(info);
    return Done{};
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
        // A character map may name glyphs the font lacks, and the reader looks their metrics
        // up past the table; beyond Unicode, a format 0 map reads before it.
        if (cp <= 0x10FFFF) g.index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(cp));
        if (g.index < 0 || g.index >= info_->numGlyphs) g.index = 0;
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

}  // namespace zorvi
