// The adaptive render scale fed display frames as a phone would show them: no clock, no sleep.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/RenderScale.h"

using namespace zorvi;

namespace {
constexpr double k60 = 1.0 / 60.0;

// Feeds `seconds` of frames, of which every `lateEvery`-th (0: none) takes two intervals; the
// scales seen after each step.
std::vector<float> Feed(AdaptiveRenderScale& scale, double seconds, int lateEvery,
                        double interval = k60) {
    std::vector<float> steps;
    double t = 0;
    for (int i = 1; t < seconds; ++i) {
        const double frame = lateEvery && i % lateEvery == 0 ? 2 * interval : interval;
        t += frame;
        if (scale.Frame(frame)) steps.push_back(scale.Scale());
    }
    return steps;
}
}  // namespace

TEST(AdaptiveRenderScale, StepsDownWhileMoreThanATenthComeLateAndStopsAtTheLowest) {
    AdaptiveRenderScale scale(0.75f, 0.25f);
    EXPECT_TRUE(Feed(scale, 60, 0).empty()) << "a minute that keeps time changes nothing";
    EXPECT_EQ(scale.Scale(), 0.75f);
    // One frame in seven late: about 13 % of the frames, a step every 2 s down the ladder.
    EXPECT_EQ(Feed(scale, 9, 7), (std::vector<float>{0.625f, 0.5f, 0.375f, 0.25f}));
    EXPECT_TRUE(Feed(scale, 10, 7).empty()) << "the lowest holds";
}

TEST(AdaptiveRenderScale, ATenthLateOrFewerHoldsTheScale) {
    for (const int every : {10, 20}) {
        AdaptiveRenderScale scale(1.0f, 0.25f);
        EXPECT_TRUE(Feed(scale, 30, every).empty()) << "one in " << every;
    }
}

TEST(AdaptiveRenderScale, StepsBackUpOnlyAfterFiveCalmSeconds) {
    AdaptiveRenderScale scale(1.0f, 0.25f);
    ASSERT_EQ(Feed(scale, 4.1, 5), (std::vector<float>{0.875f, 0.75f}));
    // One in thirty late (over 2 %) never lets it rise, nor drop.
    EXPECT_TRUE(Feed(scale, 20, 30).empty());
    // Calm: up a step after 5 s, not sooner, and back to exactly the top.
    EXPECT_TRUE(Feed(scale, 4.9, 0).empty());
    EXPECT_EQ(Feed(scale, 0.2, 0), (std::vector<float>{0.875f}));
    EXPECT_EQ(Feed(scale, 5, 0), (std::vector<float>{1.0f}));
    EXPECT_TRUE(Feed(scale, 30, 0).empty()) << "the highest holds";
}

TEST(AdaptiveRenderScale, AGameHeldAtHalfTheDisplaysRateIsSlowAndAFastDisplayIsNot) {
    // Every frame at 30 Hz: the display is not taken to be a 30 Hz one.
    AdaptiveRenderScale stuck(1.0f, 0.5f);
    EXPECT_EQ(Feed(stuck, 6.1, 1, k60), (std::vector<float>{0.875f, 0.75f, 0.625f}));
    // A 120 Hz display that keeps time, then one frame in five missed there.
    AdaptiveRenderScale fast(1.0f, 0.25f);
    EXPECT_TRUE(Feed(fast, 10, 0, 1.0 / 120).empty());
    EXPECT_NEAR(fast.DisplayInterval(), 1.0 / 120, 1e-9);
    EXPECT_EQ(Feed(fast, 2.1, 5, 1.0 / 120), (std::vector<float>{0.875f}));
}

TEST(AdaptiveRenderScale, StallsAndNonsenseAreNotFramesAndLimitsAreKept) {
    AdaptiveRenderScale scale(1.0f, 0.25f);
    for (const double odd : {0.0, -1.0, 0.5, 30.0, 1.0 / 0.0, 0.0 / 0.0})
        for (int i = 0; i < 500; ++i) EXPECT_FALSE(scale.Frame(odd));
    EXPECT_EQ(scale.Scale(), 1.0f);
    // Limits in either order, and out of range, are the fill settings' 0.25 to 1.
    scale.SetLimits(0.1f, 2.0f);
    EXPECT_EQ(scale.Highest(), 1.0f);
    EXPECT_EQ(scale.Lowest(), 0.25f);
    scale.SetLimits(0.5f, 0.75f);
    EXPECT_EQ(scale.Scale(), 0.75f);
    EXPECT_EQ(Feed(scale, 10, 3), (std::vector<float>{0.625f, 0.5f}));
    EXPECT_EQ(RenderScaleOfChoice(kRenderScaleAuto), std::nullopt);
    EXPECT_EQ(RenderScaleOfChoice(2), 0.75f);
    EXPECT_EQ(RenderScaleOfChoice(kRenderScaleChoices), std::nullopt);
    EXPECT_EQ(RenderScaleOfChoice(-1), std::nullopt);
}
