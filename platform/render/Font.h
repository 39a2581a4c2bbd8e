#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/log/Result.h"

struct stbtt_fontinfo;

namespace zorvi {

class Log;

// Vertical metrics at one size, in pixels (ascent > 0, descent < 0).
struct FontMetrics {
    float ascent = 0.0f;      // baseline to the top of tall glyphs
    float descent = 0.0f;     // baseline to the bottom of descenders (negative)
    float lineHeight = 0.0f;  // baseline-to-baseline distance
};

// A TrueType face read with stb_truetype; measures glyphs at any pixel size.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a .ttf file; a fault when it is missing or not a font.
    Result<Done> LoadFile(const std::string& path);
    // Takes the bytes of a .ttf file; a fault (naming no file) when they are not a font.
    Result<Done> LoadMemory(std::vector<unsigned char> bytes);
    // True once a face was loaded.
    bool Loaded() const { return info_ != nullptr; }

    // Factor from font units to pixels for an em size of px.
    float Scale(float px) const;
    // Vertical metrics for an em size of px.
    FontMetrics Metrics(float px) const;
    // Horizontal advance of a code point at em size px.
    float Advance(char32_t cp, float px) const;
    // Kerning adjustment between two neighbours at em size px.
    float Kerning(char32_t left, char32_t right, float px) const;
    // Glyph index of a code point (0 is the missing-glyph box).
    int GlyphIndex(char32_t cp) const;
    // The stb_truetype face, for rasterising; null when not loaded.
    const stbtt_fontinfo* Info() const { return info_.get(); }

private:
    struct GlyphInfo {
        int index = 0;
        int advance = 0;  // font units
    };
    const GlyphInfo& Lookup(char32_t cp) const;

    std::vector<unsigned char> data_;
    std::unique_ptr<stbtt_fontinfo> info_;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    mutable std::unordered_map<char32_t, GlyphInfo> glyphs_;  // lookup cache only
};

// Where one glyph lies in its atlas and how it sits on the pen position.
struct AtlasGlyph {
    int x = 0, y = 0;           // top-left texel in the atlas (rows go down)
    int width = 0, height = 0;  // bitmap size in pixels (0 for blank glyphs)
    int left = 0;               // pen x to the bitmap's left edge
    int top = 0;                // baseline up to the bitmap's top edge
};

// Single-channel glyph bitmaps of one face at one pixel size, rasterised on first use.
class GlyphAtlas {
public:
    // Atlas for the face at an integer em size; the font must outlive it.
    GlyphAtlas(const Font& font, int pixelSize, Log* log = nullptr);
    // Where a full atlas is reported (null: standard error).
    void SetLog(Log* log) { log_ = log; }

    // The glyph of a code point, rasterising it now if new (blank if the atlas is full).
    const AtlasGlyph& Get(char32_t cp);
    // Em size in pixels.
    int PixelSize() const { return pixelSize_; }
    // Atlas width in texels.
    int Width() const { return width_; }
    // Atlas height in texels (grows as glyphs are added).
    int Height() const { return height_; }
    // Coverage bytes, Width() * Height(), first row at the top.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Changes whenever Pixels() changes and is never shared by two atlases, for GPU copies.
    std::uint64_t Version() const { return version_; }

private:
    bool Reserve(int w, int h, int& outX, int& outY);

    const Font& font_;
    int pixelSize_;
    int width_ = 512, height_ = 128;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_;
    bool reportedFull_ = false;
    Log* log_ = nullptr;
    std::unordered_map<char32_t, AtlasGlyph> glyphs_;  // lookup only
};

// The regular and bold faces, loaded lazily, with their atlases per pixel size.
class FontLibrary {
public:
    // Uses DejaVu Sans and DejaVu Sans Bold from the system font folder.
    FontLibrary();
    ~FontLibrary();

    // Changes the files to load; faces already loaded are dropped.
    void SetFontPaths(std::string regular, std::string bold);
    // The face (loading it on first use); bold falls back to regular; null if none loads.
    const Font* GetFont(bool bold);
    // The atlas for a face at a size rounded to whole pixels; null if no face loads.
    GlyphAtlas* GetAtlas(bool bold, float fontSize);
    // Message of the last failed load, empty if none failed.
    const std::string& LastError() const { return lastError_; }
    // Where load faults and full atlases are reported: the log of the run that draws with it
    // (null: standard error).
    void SetLog(Log* log);

    // Pixel sizes are clamped to this range to bound atlas memory.
    static constexpr int kMinPixelSize = 4;
    // Largest em size an atlas is built for.
    static constexpr int kMaxPixelSize = 200;

private:
    struct Face {
        std::string path;
        std::unique_ptr<Font> font;
        bool tried = false;
    };
    const Font* Load(Face& face);

    Face faces_[2];
    std::map<std::pair<int, int>, std::unique_ptr<GlyphAtlas>> atlases_;
    std::string lastError_;
    Log* log_ = nullptr;
};

}  // namespace zorvi
