/*
 * Breaks UTF-8 text into lines and places each glyph in a pixel rectangle whose y grows upwards.
 * LayoutText splits the decoded text at newlines and feeds the paragraphs in order to one
 * LineBreaker, which appends glyphs to the shared output with x measured from the line start. Once
 * the line widths are known, a second pass shifts the glyphs to their alignment and sets
 * baselines. MeasureText runs the same layout and keeps only its size.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Font.h"
#include "platform/render/Utf8.h"

namespace zorvi {

namespace {

// Paragraph advances each of these as a plain space, a tab included, and may wrap the line after
// it.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000;
}

// Lines before alignment: glyph x relative to the line start.
struct RawLine {
    // Index into the output glyphs; a line ends where the next one begins, so an empty line shares
    // its index with its successor.
    std::size_t first = 0;
    float width = 0.0f;
};

class LineBreaker {
public:
    LineBreaker(const Font& font, float px, float maxWidth, TextLayout& out)
        : font_(font), px_(px), maxWidth_(maxWidth), out_(out) {}

    // An empty range still adds a line of width 0, which is how blank lines keep their height.
    void Paragraph(const std::vector<char32_t>& cps, std::size_t begin, std::size_t end) {
        StartLine();
        std::size_t i = begin;
        while (i < end) {
            if (IsSpace(cps[i])) {
                // Spaces at the start of a wrapped line vanish; elsewhere they only move the pen.
                if (!(wrapped_ && lineEmpty_)) Advance(U' ');
                ++i;
                continue;
            }
            std::size_t wordEnd = i;
            while (wordEnd < end && !IsSpace(cps[wordEnd])) ++wordEnd;
            // Wraps only when the line already holds a glyph, so an overlong word leaves no empty
            // line before it. With a limit of 100 and the pen at 80, a word of 30 would reach 110
            // and moves down.
            if (maxWidth_ > 0.0f && !lineEmpty_ && PenAfter(cps, i, wordEnd) > maxWidth_ + kSlack) {
                BreakLine();
            }
            // Measured again because BreakLine may have reset the pen; false now means the word is
            // too wide even with no glyph before it.
            const bool fits = maxWidth_ <= 0.0f || PenAfter(cps, i, wordEnd) <= maxWidth_ + kSlack;
            for (std::size_t k = i; k < wordEnd; ++k) {
                // A word longer than the whole line is cut between letters.
                if (!fits && !lineEmpty_ && PenAfter(cps, k, k + 1) > maxWidth_ + kSlack) {
                    // The lineEmpty_ test lets each line take at least one letter, however narrow
                    // the limit.
                    BreakLine();
                }
                Place(cps[k]);
            }
            i = wordEnd;
        }
        FinishLine();
        // Cleared so that leading spaces of the next paragraph count as indentation.
        wrapped_ = false;
    }

    std::vector<RawLine> lines;

private:
    // Absorbs float rounding, so text given exactly its measured width does not wrap.
    static constexpr float kSlack = 1e-3f;

    float Step(char32_t c) const {
        return (prev_ ? font_.Kerning(prev_, c, px_) : 0.0f) + font_.Advance(c, px_);
    }
    // A dry run of Place from the current pen, kerning included, that changes no state.
    float PenAfter(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) const {
        float pen = pen_;
        char32_t prev = prev_;
        for (std::size_t k = from; k < to; ++k) {
            pen += (prev ? font_.Kerning(prev, cps[k], px_) : 0.0f) + font_.Advance(cps[k], px_);
            prev = cps[k];
        }
        return pen;
    }
    void Advance(char32_t c) {
        pen_ += Step(c);
        prev_ = c;
    }
    // Both x and Advance apply the kerning, starting from the same pen: pen 20, kerning -1 and
    // advance 10 put the glyph at 19 and the pen at 29. Only glyphs update contentWidth_, so
    // trailing spaces do not count towards the width used for alignment.
    void Place(char32_t c) {
        const float x = pen_ + (prev_ ? font_.Kerning(prev_, c, px_) : 0.0f);
        out_.glyphs.push_back({c, x, 0.0f});
        Advance(c);
        contentWidth_ = pen_;
        lineEmpty_ = false;
    }
    void StartLine() {
        lines.push_back({out_.glyphs.size(), 0.0f});
        pen_ = 0.0f;
        // No kerning is carried over from the previous line's last character.
        prev_ = 0;
        contentWidth_ = 0.0f;
        lineEmpty_ = true;
    }
    void FinishLine() { lines.back().width = contentWidth_; }
    void BreakLine() {
        FinishLine();
        StartLine();
        wrapped_ = true;
    }

    const Font& font_;
    float px_;
    float maxWidth_;
    TextLayout& out_;
    float pen_ = 0.0f;
    float contentWidth_ = 0.0f;
    char32_t prev_ = 0;
    bool lineEmpty_ = true;
    bool wrapped_ = false;
};

}  // namespace

int TextPixelSize(float fontSize) {
    if (!std::isfinite(fontSize)) return FontLibrary::kMinPixelSize;
    return std::clamp(static_cast<int>(std::lround(fontSize)), FontLibrary::kMinPixelSize,
                      FontLibrary::kMaxPixelSize);
}

TextLayout LayoutText(const Font& font, std::string_view utf8, float fontSize,
                      const PixelRect& rect, HAlign hAlign, VAlign vAlign, bool wrap) {
    TextLayout out;
    const float px = static_cast<float>(TextPixelSize(fontSize));
    out.pixelSize = px;
    if (!font.Loaded() || utf8.empty()) return out;

    const std::vector<char32_t> cps = DecodeUtf8(utf8);
    // Zero means no limit, so a rectangle without positive width does not wrap either.
    const float maxWidth = wrap && std::isfinite(rect.width) ? rect.width : 0.0f;
    LineBreaker breaker(font, px, maxWidth, out);
    std::size_t begin = 0;
    // Running one past the end closes the last paragraph; text ending in a newline therefore gains
    // an empty final line.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == U'\n') {
            std::size_t end = i;
            if (end > begin && cps[end - 1] == U'\r') --end;
            breaker.Paragraph(cps, begin, end);
            begin = i + 1;
        }
    }

    const FontMetrics m = font.Metrics(px);
    const auto lineCount = static_cast<float>(breaker.lines.size());
    // With ascent 12, descent -4 and line height 20, three lines take 2 * 20 + 16 = 56. In a
    // rectangle at y 0 of height 100, Middle then puts the top at 50 + 28 = 78.
    const float blockHeight = (lineCount - 1.0f) * m.lineHeight + (m.ascent - m.descent);
    float top = rect.y + rect.height;
    if (vAlign == VAlign::Middle) top = rect.y + rect.height * 0.5f + blockHeight * 0.5f;
    if (vAlign == VAlign::Bottom) top = rect.y + blockHeight;

    float widest = 0.0f;
    for (std::size_t l = 0; l < breaker.lines.size(); ++l) {
        const RawLine& raw = breaker.lines[l];
        const std::size_t last =
            l + 1 < breaker.lines.size() ? breaker.lines[l + 1].first : out.glyphs.size();
        float left = rect.x;
        // A line wider than the rectangle overhangs both sides equally: width 120 in 100 shifts it
        // by -10.
        if (hAlign == HAlign::Centre) left += (std::max(rect.width, 0.0f) - raw.width) * 0.5f;
        if (hAlign == HAlign::Right) left += std::max(rect.width, 0.0f) - raw.width;
        const float baseline = top - m.ascent - static_cast<float>(l) * m.lineHeight;
        for (std::size_t g = raw.first; g < last; ++g) {
            out.glyphs[g].x += left;
            out.glyphs[g].baseline = baseline;
        }
        out.lines.push_back({raw.first, last - raw.first, left, raw.width, baseline});
        widest = std::max(widest, raw.width);
    }
    out.size = {widest, blockHeight};
    return out;
}

// A maxWidth of 0 or less measures without wrapping. The rectangle's zero height does not matter,
// since it moves the block but not its size.
glm::vec2 MeasureText(const Font& font, std::string_view utf8, float fontSize, float maxWidth) {
    const PixelRect rect{0.0f, 0.0f, maxWidth, 0.0f};
    return LayoutText(font, utf8, fontSize, rect, HAlign::Left, VAlign::Top, maxWidth > 0.0f).size;
}

glm::vec2 MeasureText(FontLibrary& fonts, std::string_view utf8, float fontSize, bool bold,
                      float maxWidth) {
    const Font* font = fonts.GetFont(bold);
    return font ? MeasureText(*font, utf8, fontSize, maxWidth) : glm::vec2(0.0f);
}

}  // namespace zorvi
