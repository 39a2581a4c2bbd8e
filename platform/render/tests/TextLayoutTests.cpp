/*
 * Tests text measuring and layout, font loading, the glyph atlas and UTF-8 decoding. The layout
 * tests use the installed DejaVu Sans and compare results with the font's own metrics and measured
 * widths, so few pixel values are fixed. The damaged-font tests read the same font as raw bytes,
 * find the tables they need, change a field and load the result from memory. The rest covers
 * missing font files and malformed strings.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Utf8.h"

namespace zorvi {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = library.GetFont(false);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use font
        // without a null check.
        ASSERT_NE(font, nullptr) << "DejaVu Sans is needed (package fonts-dejavu-core): "
                                 << library.LastError();
    }
    // Measures without a width limit, so the result can serve as the limit for a wrapped layout.
    float Width(const std::string& s, float px = 20.0f) { return MeasureText(*font, s, px).x; }

    // Kept as a member so that the library lives as long as the font pointer taken from it.
    FontLibrary library;
    const Font* font = nullptr;
};

TEST_F(TextLayoutTest, MeasuresSingleLines) {
    const FontMetrics m = font->Metrics(20.0f);
    EXPECT_GT(m.ascent, 0.0f);
    EXPECT_LT(m.descent, 0.0f);
    const glm::vec2 hello = MeasureText(*font, "Hello", 20.0f);
    EXPECT_GT(hello.x, 30.0f);
    EXPECT_LT(hello.x, 80.0f);
    // The descent is negative, below the baseline, so subtracting it adds to the height.
    EXPECT_NEAR(hello.y, m.ascent - m.descent, 1e-4f);
    EXPECT_GT(Width("Hello world"), Width("Hello"));
    EXPECT_NEAR(Width("Hello", 40.0f), 2.0f * Width("Hello", 20.0f), 1.0f);
    EXPECT_EQ(Width("Hello   "), Width("Hello"));
    EXPECT_GT(MeasureText(library, "Hello", 20.0f, true).x,
              hello.x);  // bold is wider  // trailing spaces do not count
    // Empty text has no height either, although one line of visible text has the full
    // ascent-to-descent height.
    EXPECT_EQ(MeasureText(*font, "", 20.0f), glm::vec2(0.0f));
    // Sizes are rounded to whole pixels, the same for drawing and measuring.
    EXPECT_EQ(Width("Hello", 19.8f), Width("Hello", 20.0f));
}

TEST_F(TextLayoutTest, BreaksAtNewlinesAndWraps) {
    const float lineHeight = font->Metrics(20.0f).lineHeight;
    const TextLayout two =
        LayoutText(*font, "one\ntwo", 20.0f, {0, 0, 0, 100}, HAlign::Left, VAlign::Top, true);
    ASSERT_EQ(two.lines.size(), 2u);
    // The y axis points up, so the first line has the larger baseline.
    EXPECT_NEAR(two.lines[0].baseline - two.lines[1].baseline, lineHeight, 1e-4f);
    // The four lines are "a", an empty one, "b" and the empty one after the final newline.
    EXPECT_EQ(
        LayoutText(*font, "a\n\nb\n", 20.0f, {}, HAlign::Left, VAlign::Top, true).lines.size(), 4u);

    const std::string text = "the quick brown fox jumps over the lazy dog";
    // The limit is the measured width of the first three words, so the first line must fill it
    // exactly and "fox" must move to the next.
    const float limit = Width("the quick brown");
    const TextLayout wrapped =
        LayoutText(*font, text, 20.0f, {0, 0, limit, 200}, HAlign::Left, VAlign::Top, true);
    ASSERT_GE(wrapped.lines.size(), 3u);
    EXPECT_NEAR(wrapped.lines[0].width, limit, 1e-3f);  // exactly fitting text stays on one line
    std::size_t visible = 0;
    for (const TextLine& l : wrapped.lines) {
        EXPECT_LE(l.width, limit + 1e-3f);
        EXPECT_NEAR(l.left, 0.0f, 1e-4f);  // no leading space on wrapped lines
        visible += l.glyphCount;
    }
    EXPECT_EQ(visible, wrapped.glyphs.size());
    // The sentence has 43 characters, 8 of them spaces, which leaves 35 glyphs.
    EXPECT_EQ(wrapped.glyphs.size(), 35u);  // every letter kept, spaces dropped
    // Compared exactly, because measuring with a limit must agree with a layout wrapped at that
    // same limit.
    EXPECT_EQ(MeasureText(*font, text, 20.0f, limit), wrapped.size);

    // Without wrapping, or with wrapping off, one line.
    EXPECT_EQ(LayoutText(*font, text, 20.0f, {0, 0, limit, 0}, HAlign::Left, VAlign::Top, false)
                  .lines.size(),
              1u);

    // A word wider than the line is cut between letters rather than overflowing.
    const TextLayout cut = LayoutText(*font, "abcdefghijklmnop", 20.0f, {0, 0, Width("abcde"), 0},
                                      HAlign::Left, VAlign::Top, true);
    // Sixteen letters at the width of the first five need several lines, although there is no
    // space to break at.
    EXPECT_GE(cut.lines.size(), 3u);
    for (const TextLine& l : cut.lines) EXPECT_LE(l.width, Width("abcde") + 1e-3f);
}

TEST_F(TextLayoutTest, AlignsInsideTheRect) {
    // The rect spans x from 100 to 400 and y from 50 to 170, with its middle at y = 110. The
    // expected values below are built from these edges.
    const PixelRect rect{100, 50, 300, 120};
    const float w = Width("Play");
    const FontMetrics m = font->Metrics(20.0f);
    struct Case {
        HAlign h;
        VAlign v;
        float left, baseline;
    };
    // Baselines are reached from the top of the block by going down one ascent. For Middle, the
    // top lies half the block's height above 110. For Bottom, the descent is negative, so the
    // baseline ends up above y = 50.
    const Case cases[] = {
        {HAlign::Left, VAlign::Top, 100.0f, 170.0f - m.ascent},
        {HAlign::Centre, VAlign::Middle, 100.0f + (300.0f - w) / 2,
         110.0f + (m.ascent - m.descent) / 2 - m.ascent},
        {HAlign::Right, VAlign::Bottom, 400.0f - w, 50.0f - m.descent},
    };
    for (const Case& c : cases) {
        const TextLayout t = LayoutText(*font, "Play", 20.0f, rect, c.h, c.v, true);
        ASSERT_EQ(t.lines.size(), 1u);
        EXPECT_NEAR(t.lines[0].left, c.left, 1e-3f);
        EXPECT_NEAR(t.lines[0].baseline, c.baseline, 1e-3f);
        EXPECT_NEAR(t.glyphs.front().x, c.left, 1e-3f);
    }
    // Lines of different widths are aligned one by one.
    const TextLayout two =
        LayoutText(*font, "Play\nQuit game", 20.0f, rect, HAlign::Right, VAlign::Top, true);
    // Each line's right end must meet 400, so the shorter "Play" starts further right than "Quit
    // game".
    EXPECT_NEAR(two.lines[0].left + two.lines[0].width, 400.0f, 1e-3f);
    EXPECT_NEAR(two.lines[1].left + two.lines[1].width, 400.0f, 1e-3f);
}

TEST(FontLibraryTest, MissingOrBrokenFontGivesAnErrorNotACrash) {
    // Per process: other test runs on the machine use the temporary folder at the same time.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorvi_render_font_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string junk = (dir / "junk.ttf").string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the library opens it.
    std::ofstream(junk) << "this is not a font";

    FontLibrary library;
    // The first path is for the regular face and the second for the bold one; here one file is
    // absent and the other is no font.
    library.SetFontPaths((dir / "missing.ttf").string(), junk);
    EXPECT_EQ(library.GetFont(false), nullptr);
    EXPECT_NE(library.LastError().find("missing.ttf"), std::string::npos);
    EXPECT_EQ(library.GetFont(true), nullptr);  // bold is junk, regular missing
    EXPECT_EQ(library.GetAtlas(false, 16.0f), nullptr);
    EXPECT_EQ(MeasureText(library, "hi", 16.0f, false), glm::vec2(0.0f));

    // A font that was never loaded must give an empty layout too, without going through the
    // library.
    Font unloaded;
    EXPECT_TRUE(LayoutText(unloaded, "hi", 16, {}, HAlign::Left, VAlign::Top, true).glyphs.empty());
    // The checks above are all EXPECTs, which do not leave the test, so a failed one still gets to
    // this cleanup.
    std::filesystem::remove_all(dir);
}

TEST(FontLibraryTest, AtlasRasterisesGlyphsOnDemand) {
    FontLibrary library;
    // The size 31.6 rounds to 32 pixels, so the request for 32.0 below must return the very same
    // atlas.
    GlyphAtlas* atlas = library.GetAtlas(true, 31.6f);
    ASSERT_NE(atlas, nullptr) << library.LastError();
    EXPECT_EQ(atlas->PixelSize(), 32);
    EXPECT_EQ(library.GetAtlas(true, 32.0f), atlas);
    const auto before = atlas->Version();
    // Held by value, so that it can be compared with a second lookup after the atlas has grown.
    const AtlasGlyph g = atlas->Get(U'W');
    EXPECT_GT(atlas->Version(), before);
    EXPECT_GT(g.width, 10);
    EXPECT_GT(g.top, 15);
    // Counts the pixels in the glyph's rectangle that are more than about half covered, which
    // shows that something was drawn there. Rows follow each other at a stride of the atlas width.
    int covered = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            covered += atlas->Pixels()[y * atlas->Width() + x] > 128;
    EXPECT_GT(covered, 30);
    EXPECT_EQ(atlas->Get(U' ').width, 0);  // blank glyphs take no space
    // Many glyphs grow the atlas without moving earlier ones.
    for (char32_t c = 0x100; c < 0x300; ++c) atlas->Get(c);
    // The 512 lookups before this must leave the first glyph where it was, or texture coordinates
    // already handed out would point at other pixels.
    const AtlasGlyph again = atlas->Get(U'W');
    EXPECT_EQ(again.x, g.x);
    EXPECT_EQ(again.y, g.y);
    EXPECT_GT(atlas->Height(), 128);
}

// DejaVu Sans with one field changed, the way fuzzing found the reader's faults.
class DamagedFontTest : public ::testing::Test {
public:  // the damage table's functions reach in
    // Reads the font file and records where its tables are, then finds one simple and one
    // composite glyph for the damage table to change. The scan ends at the first suitable
    // composite glyph, so a simple one must come before it.
    void SetUp() override {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u);
        for (std::size_t t = 0, n = U16(4); t < n; ++t) {
            // The table directory starts at byte 12 with 16 bytes per entry: a four-letter tag, a
            // checksum, the offset at +8 and the length. The number of tables is at byte 4.
            const std::size_t entry = 12 + t * 16;
            tables[std::string(&bytes[entry], &bytes[entry] + 4)] = {entry, U32(entry + 8)};
        }
        const std::size_t loca = tables["loca"].second, glyf = tables["glyf"].second;
        const std::size_t glyphs = U16(tables["maxp"].second + 4);
        auto glyphAt = [&](std::size_t g) { return glyf + U32(loca + g * 4); };  // long offsets
        for (std::size_t g = 0; g < glyphs && !composite; ++g) {
            // A glyph's data runs from its own offset to the next one's, so equal offsets mean an
            // empty glyph with no header to read.
            if (glyphAt(g + 1) == glyphAt(g)) continue;
            // The contour count is signed: a negative one marks a glyph composed of other glyphs.
            const std::int16_t contours = static_cast<std::int16_t>(U16(glyphAt(g)));
            if (contours > 0 && !simple) simple = glyphAt(g);
            // The first composite whose first part is placed by a 16-bit offset.
            if (contours < 0 && (U16(glyphAt(g) + 10) & 3) == 3) composite = glyphAt(g), self = g;
        }
        ASSERT_NE(simple, 0u);
        ASSERT_NE(composite, 0u);
    }
    // Font files are big-endian: the bytes 0x01 0x02 read as 0x0102.
    std::uint32_t U16(std::size_t at) const { return (bytes[at] << 8) | bytes[at + 1]; }
    std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    // Writes only the low 16 bits of v, in the same byte order that U16 reads.
    void Put16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<unsigned char>(v >> 8);
        bytes[at + 1] = static_cast<unsigned char>(v);
    }

    std::vector<unsigned char> bytes;
    std::map<std::string, std::pair<std::size_t, std::size_t>> tables;  // directory entry, offset
    // Simple and composite are byte positions in the file, self is the composite glyph's index.
    // Zero stands for not found, which works for the positions because the file's header is there.
    std::size_t simple = 0, composite = 0, self = 0;
};

TEST_F(DamagedFontTest, IsRefusedWithWhatIsWrong) {
    // Each text is both the label of the case and a part of the message the loader must give. In a
    // composite glyph the ten-byte header is followed by the first component's flags at +10, its
    // glyph index at +12 and its first offset at +14.
    const struct {
        const char* why;
        std::function<void(DamagedFontTest&)> damage;
    } cases[] = {
        // The reader takes the first of two tables; the check must see that same one.
        {"two loca tables",
         [](DamagedFontTest& f) { std::memcpy(&f.bytes[f.tables["cvt "].first], "loca", 4); }},
        {"a glyph's outline past its data", [](DamagedFontTest& f) { f.Put16(f.simple, 19460); }},
        {"a glyph component moved out of range",
         [](DamagedFontTest& f) { f.Put16(f.composite + 14, 32767); }},
        {"a glyph made of itself",
         [](DamagedFontTest& f) { f.Put16(f.composite + 12, static_cast<std::uint32_t>(f.self)); }},
        {"a glyph component naming no glyph",
         [](DamagedFontTest& f) { f.Put16(f.composite + 12, 0xFFFF); }},
        {"a glyph component placed by point numbers",
         [](DamagedFontTest& f) { f.Put16(f.composite + 10, f.U16(f.composite + 10) & ~2u); }},
        {"units per em out of range",
         [](DamagedFontTest& f) { f.Put16(f.tables["head"].second + 18, 0); }},
    };
    const std::vector<unsigned char> intact = bytes;
    for (const auto& c : cases) {
        // Starting from the undamaged bytes keeps one case's fault from being reported in the
        // next.
        bytes = intact;
        c.damage(*this);
        Font font;
        const Result<Done> loaded = font.LoadMemory(bytes);
        ASSERT_FALSE(loaded) << c.why;
        EXPECT_FALSE(font.Loaded());
        EXPECT_NE(loaded.Error().message.find(c.why), std::string::npos) << loaded.Error().message;
    }
    Font font;
    // The undamaged font must load, or the refusals above would prove nothing about the damage.
    const Result<Done> loaded = font.LoadMemory(intact);
    EXPECT_TRUE(loaded) << loaded.Error().message;
}

TEST_F(DamagedFontTest, CharacterNamingAGlyphPastTheFontGetsTheMissingGlyph) {
    // Map 'A' to a glyph the font lacks, in the map the reader uses (the last Unicode one).
    const std::size_t cmap = tables["cmap"].second;
    // No break in the loop below: the last record with platform 3 and encoding 10 wins.
    std::size_t sub = 0;
    for (std::size_t m = 0, n = U16(cmap + 2); m < n; ++m)
        if (U16(cmap + 4 + m * 8) == 3 && U16(cmap + 4 + m * 8 + 2) == 10)
            sub = cmap + U32(cmap + 4 + m * 8 + 4);
    // The code below understands only format 12, whose groups start at +16 and take 12 bytes each:
    // first character, last character and the first one's glyph.
    ASSERT_EQ(U16(sub), 12u);
    std::size_t group = sub + 16;
    while (U32(group + 4) < 'A') group += 12;
    ASSERT_LE(U32(group), std::uint32_t{'A'});
    // Within a group the glyph number rises with the character, so the start is moved back by the
    // distance to 'A'. If the group began at 0x20, 'A' would be 33 further on, and a start of
    // 64967 would give it glyph 65000.
    const std::uint32_t start = 65000 - ('A' - U32(group));
    Put16(group + 8, start >> 16);
    Put16(group + 10, start & 0xFFFF);
    Font font;
    const Result<Done> loaded = font.LoadMemory(bytes);
    ASSERT_TRUE(loaded) << loaded.Error().message;
    EXPECT_EQ(font.GlyphIndex(U'A'), 0);
    // U+10FFFF stands in for a character without a glyph, so equal advances mean that 'A' now gets
    // the missing glyph's.
    EXPECT_EQ(font.Advance(U'A', 20.0f), font.Advance(U'\U0010FFFF', 20.0f));
    EXPECT_EQ(font.GlyphIndex(U'\xFFFFFFFF'), 0);  // beyond Unicode
    GlyphAtlas atlas(font, 20);
    EXPECT_EQ(atlas.Get(U'A').width, atlas.Get(U'\U0010FFFF').width);
}

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(DecodeUtf8("\xFF"
                         "a"),
              (std::vector<char32_t>{0xFFFD, U'a'}));
    EXPECT_EQ(DecodeUtf8("\xE2\x82"
                         "b"),
              (std::vector<char32_t>{0xFFFD, U'b'}));                    // truncated
    // Both bytes are consumed before the value is found too small, so they give one replacement,
    // not two.
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), (std::vector<char32_t>{0xFFFD}));  // overlong '/'
    EXPECT_EQ(DecodeUtf8("\xE2"), (std::vector<char32_t>{0xFFFD}));      // cut at the end
}

}  // namespace
}  // namespace zorvi
