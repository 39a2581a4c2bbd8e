/*
 * Checks the helpers that turn browser input and canvas sizes into the engine's terms. Touch
 * identifiers become small ids that must be ended to free their slot, browser key names become
 * engine ones, page points become buffer pixels with y upwards, and CSS sizes become buffer sizes.
 * Only FingerIds keeps state between calls, so the steps of its tests build on each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/backends/web/WebInputMap.h"

namespace zorvi {

TEST(FingerIds, GivesEachTouchAnIdOfItsOwn) {
    FingerIds ids;
    // Browsers hand out arbitrary identifiers (Safari's are large); ids stay small and never 0.
    EXPECT_EQ(ids.Begin(2147483647L), 1);
    // Negative identifiers and 0 are as valid as any other, so neither can serve as a mark for "no
    // touch".
    EXPECT_EQ(ids.Begin(-5), 2);
    EXPECT_EQ(ids.Begin(0), 3);
    EXPECT_EQ(ids.Begin(0), std::nullopt);  // already down
    EXPECT_EQ(ids.Find(-5), 2);
    EXPECT_EQ(ids.End(2147483647L), 1);
    EXPECT_EQ(ids.End(2147483647L), std::nullopt);
    EXPECT_EQ(ids.Find(99), std::nullopt);
    // A new touch does not take the id that just ended: that finger's end may still be queued.
    EXPECT_EQ(ids.Begin(2147483647L), 4);
    // The order counts: the newest touch, with id 4, comes first, so the list follows neither age
    // nor id.
    EXPECT_EQ(ids.Active(), (std::vector<long>{2147483647L, -5, 0}));
    ids.Clear();
    EXPECT_EQ(ids.Find(-5), std::nullopt);
}

TEST(FingerIds, GoesRoundTheRangeSkippingIdsInUse) {
    FingerIds ids;
    EXPECT_EQ(ids.Begin(1), 1);  // held throughout
    for (int i = 2; i <= FingerIds::kIdRange; ++i) {
        // ASSERT stops at the first wrong id, as every later one would be wrong too.
        ASSERT_EQ(ids.Begin(100), i);
        ids.End(100);
    }
    EXPECT_EQ(ids.Begin(100), 2);  // round again, past the id still held
}

TEST(FingerIds, AStormOfTouchesFillsTheSlotsAndNoMore) {
    FingerIds ids;
    for (long i = 0; i < FingerIds::kMaxFingers; ++i) EXPECT_EQ(ids.Begin(1000 + i), int(i) + 1);
    for (long i = 0; i < 1000; ++i) EXPECT_EQ(ids.Begin(5000 + i), std::nullopt);
    EXPECT_EQ(ids.End(1003), 4);
    // Ids 1 to 16 were handed out, so the next is 17: the refused touches used up no ids, and the
    // freed id 4 is not taken at once.
    EXPECT_EQ(ids.Begin(42), 17);
}

// An empty result means the engine has no name for the key. Names must match whole: "F1" is known,
// "F1x" is not.
TEST(EngineKeyName, MapsBrowserKeysToTheDesktopNames) {
    const struct {
        const char* browser;
        const char* engine;
    } cases[] = {
        {"a", "a"},
        {"W", "w"},
        {"7", "7"},
        {" ", "space"},
        {"ArrowLeft", "left"},
        {"ArrowDown", "down"},
        {"Escape", "escape"},
        {"Enter", "return"},
        {"F11", "f11"},
        {"F1", "f1"},
        {"F25", ""},
        {"F1x", ""},
        {"Unidentified", ""},
        {"", ""},
        {"\x01", ""},
        {"Dead", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EngineKeyName(c.browser), c.engine) << c.browser;
    EXPECT_TRUE(KeepsKeyFromBrowser("space"));
    EXPECT_TRUE(KeepsKeyFromBrowser("up"));
    // Browsers use F5 to reload and F12 for their tools, so these stay with the browser, while
    // space and the arrows would scroll the page.
    EXPECT_FALSE(KeepsKeyFromBrowser("f5"));
    EXPECT_FALSE(KeepsKeyFromBrowser("f12"));
}

TEST(CanvasMapping, FlipsYAndScalesByThePixelRatio) {
    CanvasMapping m;
    m.cssLeft = 10;
    m.cssTop = 20;
    m.cssWidth = 400;
    m.cssHeight = 200;
    m.bufferWidth = 800;
    m.bufferHeight = 400;
    EXPECT_EQ(m.ToEngine(10, 20), glm::vec2(0, 400));    // top-left corner
    EXPECT_EQ(m.ToEngine(410, 220), glm::vec2(800, 0));  // bottom-right
    // x is (110 - 10) * 800 / 400 = 200; y is 400 - (70 - 20) * 400 / 200 = 300.
    EXPECT_EQ(m.ToEngine(110, 70), glm::vec2(200, 300));
}

TEST(BufferPixels, FollowsTheRatioWithSafeDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(BufferPixels(390, 3), 1170);
    EXPECT_EQ(BufferPixels(390.4, 1), 390);
    // A ratio that is NaN or negative counts as 1.
    EXPECT_EQ(BufferPixels(100, nan), 100);
    EXPECT_EQ(BufferPixels(100, -2), 100);
    EXPECT_EQ(BufferPixels(100, 50), 400);  // capped ratio
    EXPECT_EQ(BufferPixels(0, 2), 1);       // a hidden or collapsed canvas
    EXPECT_EQ(BufferPixels(nan, 2), 1);
    EXPECT_EQ(BufferPixels(inf, 2), 1);
    // The size is capped as well as the ratio, and it never drops below 1 pixel.
    EXPECT_EQ(BufferPixels(1e9, 2), 16384);
}

}  // namespace zorvi
