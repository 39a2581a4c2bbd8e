#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderFrame.h"

namespace zorvi {

class Font;
class FontLibrary;

// One visible glyph placed on its line: pen position on the baseline, in screen pixels.
struct LaidGlyph {
    char32_t codepoint = 0;  // what to draw
    float x = 0.0f;          // pen x (origin bottom-left of the screen)
    float baseline = 0.0f;   // baseline y
};

// One line of a layout.
struct TextLine {
    std::size_t firstGlyph = 0;  // index into TextLayout::glyphs
    std::size_t glyphCount = 0;  // visible glyphs on this line (spaces are not stored)
    float left = 0.0f;           // x of the line's start after alignment
    float width = 0.0f;          // advance width without trailing spaces
    float baseline = 0.0f;       // baseline y
};

// Result of laying out a text run; needs only font metrics, no GPU.
struct TextLayout {
    std::vector<LaidGlyph> glyphs;  // visible glyphs in reading order
    std::vector<TextLine> lines;    // one per displayed line
    glm::vec2 size{0.0f};           // widest line, and the block's ascent-to-descent height
    float pixelSize = 0.0f;         // the whole-pixel em size actually used
};

// The whole-pixel em size that drawing and measuring use for a requested font size.
int TextPixelSize(float fontSize);

// Breaks and aligns text inside rect (see UiText); rect.width <= 0 or wrap = false never breaks
// lines except at '\n'. With a zero-width rect, Centre and Right align about rect.x.
TextLayout LayoutText(const Font& font, std::string_view utf8, float fontSize,
                      const PixelRect& rect, HAlign hAlign, VAlign vAlign, bool wrap);

// Size of text laid out with lines no wider than maxWidth (maxWidth <= 0: no wrapping).
glm::vec2 MeasureText(const Font& font, std::string_view utf8, float fontSize,
                      float maxWidth = 0.0f);

// The same for the library's regular or bold face; zero when no font could be loaded.
glm::vec2 MeasureText(FontLibrary& fonts, std::string_view utf8, float fontSize, bool bold,
                      float maxWidth = 0.0f);

}  // namespace zorvi
