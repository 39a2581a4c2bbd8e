#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
        ASSERT_NE(font, nullptr) << "DejaVu Sans is needed (package fonts-dejavu-core): "
                                 << library.LastError();
    }
    float Width(const std::string& s, float px = 20.0f) { return MeasureText(*font, s, px).x; }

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
    EXPECT_NEAR(hello.y, m.ascent - m.descent, 1e-4f);
    EXPECT_GT(Width("Hello world"), Width("Hello"));
    EXPECT_NEAR(Width("Hello", 40.0f), 2.0f * Width("Hello", 20.0f), 1.0f);
    EXPECT_EQ(Width("Hello   "), Width("Hello"));
    EXPECT_GT(MeasureText(library, "Hello", 20.0f, true).x,
              hello.x);  // bold is wider  // trailing spaces do not count
    EXPECT_EQ(MeasureText(*font, "", 20.0f), glm::vec2(0.0f));
    // Sizes are rounded to whole pixels, the same for drawing and measuring.
    EXPECT_EQ(Width("Hello", 19.8f), Width("Hello", 20.0f));
}

TEST_F(TextLayoutTest, BreaksAtNewlinesAndWraps) {
    const float lineHeight = font->Metrics(20.0f).lineHeight;
    const TextLayout two =
        LayoutText(*font, "one\ntwo", 20.0f, {0, 0, 0, 100}, HAlign::Left, VAlign::Top, true);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_NEAR(two.lines[0].baseline - two.lines[1].baseline, lineHeight, 1e-4f);
    EXPECT_EQ(
        LayoutText(*font, "a\n\nb\n", 20.0f, {}, HAlign::Left, VAlign::Top, true).lines.size(), 4u);

    const std::string text = "the quick brown fox jumps over the lazy dog";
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
    EXPECT_EQ(wrapped.glyphs.size(), 35u);  // every letter kept, spaces dropped
    EXPECT_EQ(MeasureText(*font, text, 20.0f, limit), wrapped.size);

    // Without wrapping, or with wrapping off, one line.
    EXPECT_EQ(LayoutText(*font, text, 20.0f, {0, 0, limit, 0}, HAlign::Left, VAlign::Top, false)
                  .lines.size(),
              1u);

    // A word wider than the line is cut between letters rather than overflowing.
    const TextLayout cut = LayoutText(*font, "abcdefghijklmnop", 20.0f, {0, 0, Width("abcde"), 0},
                                      HAlign::Left, VAlign::Top, true);
    EXPECT_GE(cut.lines.size(), 3u);
    for (const TextLine& l : cut.lines) EXPECT_LE(l.width, Width("abcde") + 1e-3f);
}

TEST_F(TextLayoutTest, AlignsInsideTheRect) {
    const PixelRect rect{100, 50, 300, 120};
    const float w = Width("Play");
    const FontMetrics m = font->Metrics(20.0f);
    struct Case {
        HAlign h;
        VAlign v;
        float left, baseline;
    };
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
    EXPECT_NEAR(two.lines[0].left + two.lines[0].width, 400.0f, 1e-3f);
    EXPECT_NEAR(two.lines[1].left + two.lines[1].width, 400.0f, 1e-3f);
}

TEST(FontLibraryTest, MissingOrBrokenFontGivesAnErrorNotACrash) {
    // Per process: other test runs on the machine use the temporary folder at the same time.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zorvi_render_font_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string junk = (dir / "junk.ttf").string();
    std::ofstream(junk) << "this is not a font";

    FontLibrary library;
    library.SetFontPaths((dir / "missing.ttf").string(), junk);
    EXPECT_EQ(library.GetFont(false), nullptr);
    EXPECT_NE(library.LastError().find("missing.ttf"), std::string::npos);
    EXPECT_EQ(library.GetFont(true), nullptr);  // bold is junk, regular missing
    EXPECT_EQ(library.GetAtlas(false, 16.0f), nullptr);
    EXPECT_EQ(MeasureText(library, "hi", 16.0f, false), glm::vec2(0.0f));

    Font unloaded;
    EXPECT_TRUE(LayoutText(unloaded, "hi", 16, {}, HAlign::Left, VAlign::Top, true).glyphs.empty());
    std::filesystem::remove_all(dir);
}

TEST(FontLibraryTest, AtlasRasterisesGlyphsOnDemand) {
    FontLibrary library;
    GlyphAtlas* atlas = library.GetAtlas(true, 31.6f);
    ASSERT_NE(atlas, nullptr) << library.LastError();
    EXPECT_EQ(atlas->PixelSize(), 32);
    EXPECT_EQ(library.GetAtlas(true, 32.0f), atlas);
    const auto before = atlas->Version();
    const AtlasGlyph g = atlas->Get(U'W');
    EXPECT_GT(atlas->Version(), before);
    EXPECT_GT(g.width, 10);
    EXPECT_GT(g.top, 15);
    int covered = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            covered += atlas->Pixels()[y * atlas->Width() + x] > 128;
    EXPECT_GT(covered, 30);
    EXPECT_EQ(atlas->Get(U' ').width, 0);  // blank glyphs take no space
    // Many glyphs grow the atlas without moving earlier ones.
    for (char32_t c = 0x100; c < 0x300; ++c) atlas->Get(c);
    const AtlasGlyph again = atlas->Get(U'W');
    EXPECT_EQ(again.x, g.x);
    EXPECT_EQ(again.y, g.y);
    EXPECT_GT(atlas->Height(), 128);
}

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(DecodeUtf8("\xFF"
                         "a"),
              (std::vector<char32_t>{0xFFFD, U'a'}));
    EXPECT_EQ(DecodeUtf8("\xE2\x82"
                         "b"),
              (std::vector<char32_t>{0xFFFD, U'b'}));                    // truncated
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), (std::vector<char32_t>{0xFFFD}));  // overlong '/'
    EXPECT_EQ(DecodeUtf8("\xE2"), (std::vector<char32_t>{0xFFFD}));      // cut at the end
}

}  // namespace
}  // namespace zorvi
