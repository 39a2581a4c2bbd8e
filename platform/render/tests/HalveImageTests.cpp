// The mipmap levels the renderer uploads: each the rounded mean of the blocks it stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/render/Png.h"

using namespace zorvi;

namespace {

// One grey channel written to all four, for short tables.
std::vector<std::uint8_t> Grey(const std::vector<int>& values) {
    std::vector<std::uint8_t> rgba;
    // The cast keeps only the low eight bits, so table values must lie in 0..255. Alpha gets the
    // same value as the colours and is averaged and compared like them.
    for (int v : values) rgba.insert(rgba.end(), 4, std::uint8_t(v));
    return rgba;
}

}  // namespace

TEST(HalveImage, EachPixelIsTheRoundedMeanOfItsBlockAndOddEdgesJoinTheLastBlock) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<int> in;
        int outWidth, outHeight;
        std::vector<int> out;
    };
    // In the 5x3 case the last block is three columns wide and both blocks are three rows high:
    // the left mean is (3 + 3) / 6 = 1, the right one 6 * 9 / 9 = 6.
    const Case cases[] = {
        {"2x2, a half rounds up", 2, 2, {0, 0, 1, 1}, 1, 1, {1}},
        {"2x2, under a half rounds down", 2, 2, {0, 0, 0, 1}, 1, 1, {0}},
        {"4x1 keeps one row", 4, 1, {0, 10, 100, 200}, 2, 1, {5, 150}},
        {"3x1: the odd column joins the last block", 3, 1, {10, 20, 60}, 1, 1, {30}},
        {"5x3",
         5,
         3,
         {0, 0, 9, 9, 9,  //
          0, 0, 9, 9, 9,  //
          3, 3, 0, 0, 0},
         2,
         1,
         {1, 6}},
        {"1x1 stays", 1, 1, {77}, 1, 1, {77}},
        {"1x4 halves only its height", 1, 4, {0, 2, 4, 8}, 1, 2, {1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = c.width, h = c.height;
        // The sizes go in as the source's and come back as the result's, so w and h must be fresh
        // for each case.
        const std::vector<std::uint8_t> out = HalveImage(Grey(c.in), &w, &h);
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
        EXPECT_EQ(out, Grey(c.out));
    }
}
