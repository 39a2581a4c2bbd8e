/*
 * Pins down the conventions of the math library with small worked cases: axis directions and the
 * order of the Euler turns, angles read back from quaternions, interpolation, rounding, digit
 * padding and the seeded generator. The rotation tests mostly turn a quaternion into an axis or
 * back into angles and compare through ExpectVec, as that shows the rotation itself and not the
 * sign of the quaternion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/math/Math.h"
#include "platform/math/Random.h"

using namespace zorvi;

namespace {
// The tolerance is absolute and applies to each component, so a failure names the axis that is
// off.
void ExpectVec(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}
}  // namespace

TEST(Rotation, AxesFollowTheConventions) {
    // A positive yaw turns forward towards the right; a positive pitch tilts it downwards.
    ExpectVec(math::Forward(math::Euler(0, 90, 0)), {1, 0, 0});
    ExpectVec(math::Forward(math::Euler(90, 0, 0)), {0, -1, 0});
    ExpectVec(math::Right(math::Euler(0, 0, 90)), {0, 1, 0});
    // z first, then x, then y: roll 90 then yaw 90 puts the right axis on world up.
    ExpectVec(math::Right(math::Euler(0, 90, 90)), {0, 1, 0});
    // Roll 90 takes up to -x, then yaw 90 takes -x to +z.
    ExpectVec(math::Up(math::Euler(0, 90, 90)), {0, 0, 1});
    // Pitch 30 gives (0, -0.5, 0.866), which yaw 90 swings onto x. With yaw first, forward would
    // lie on the pitch axis and stay at (1, 0, 0).
    ExpectVec(math::Forward(math::Euler(30, 90, 0)), {0.8660254f, -0.5f, 0});
}

TEST(Rotation, EulerReadsBackWrappedIntoZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 450, 0}, {0, 90, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{89, 45, 0}, {89, 45, 0}},
        {{-45, 180, 10}, {315, 180, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const Vec3 e = math::ToEuler(math::Euler(c.in));
        ExpectVec(e, c.out, 2e-3f);
        // The range is half open. A -0.001 would pass the tolerance above for an expected 0, but
        // fails here.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
    // A pitch beyond 90 reads back as the equivalent decomposition with pitch in [-90, 90].
    ExpectVec(math::ToEuler(math::Euler(100, 0, 0)), {80, 180, 180}, 2e-3f);
    // At exactly +-90 the decomposition keeps the pitch and folds roll into yaw.
    EXPECT_NEAR(math::ToEuler(math::Euler(90, 30, 0)).x, 90.0f, 1e-3f);
    EXPECT_NEAR(math::ToEuler(math::Euler(-90, 30, 0)).x, 270.0f, 1e-3f);
    EXPECT_NEAR(math::ToEuler(math::Euler(-90, 30, 0)).y, 30.0f, 1e-2f);
    // -1e-7 + 360 rounds to exactly 360 in float, which is outside the range, so it has to come
    // out as 0.
    EXPECT_FLOAT_EQ(math::WrapAngle(-1e-7f), 0.0f);
    EXPECT_FALSE(std::signbit(math::WrapAngle(-0.0f)));
}

TEST(Rotation, InterpolationLookAndFromTo) {
    const Quat a = math::Euler(0, 10, 0), b = math::Euler(0, 350, 0);
    // Shorter way: halfway between 10 and 350 is 0, not 180.
    EXPECT_NEAR(math::WrapAngle(math::ToEuler(math::Slerp(a, b, 0.5f)).y + 180) - 180, 0, 1e-3f);
    ExpectVec(math::ToEuler(math::Slerp(a, b, 7.0f)), math::ToEuler(b));  // clamped
    ExpectVec(math::ToEuler(math::Slerp(a, b, -1.0f)), math::ToEuler(a));

    ExpectVec(math::Forward(math::LookRotation({1, 0, 0})), {1, 0, 0});
    ExpectVec(math::Up(math::LookRotation({1, 0, 0})), {0, 1, 0});
    ExpectVec(math::ToEuler(math::LookRotation({0, -1, 1})), {45, 0, 0});
    // A zero direction has no heading and gives the identity.
    const Quat id = math::LookRotation({0, 0, 0});
    EXPECT_FLOAT_EQ(id.w, 1.0f);
    ExpectVec(math::Forward(math::LookRotation({0, 1, 0})), {0, 1, 0});  // straight up

    ExpectVec(math::FromToRotation({0, 0, 1}, {1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    // Opposite directions leave the turning axis open, so just the outcome is checked; the length
    // 2 must not scale it.
    ExpectVec(math::FromToRotation({0, 0, 1}, {0, 0, -2}) * Vec3(0, 0, 1), {0, 0, -1});
    ExpectVec(math::Reflect({1, -1, 0}, {0, 1, 0}), {1, 1, 0});
    EXPECT_FLOAT_EQ(math::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float in;
        int out;
    };
    // Rounding halves away from zero would give 3 for 2.5 and 1 for 0.5. The values beside 2.5
    // show that just exact halves are special.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4},    {-2.5f, -2},  {-3.5f, -4}, {0.5f, 0},
                          {1.5f, 2}, {2.4999f, 2}, {2.5001f, 3}, {-0.4f, 0},  {7.0f, 7}};
    for (const Case& c : cases) EXPECT_EQ(math::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(math::CeilToInt(2.01f), 3);
    EXPECT_EQ(math::CeilToInt(-2.5f), -2);
}

TEST(Formatting, PadsDigitsAndKeepsTheSignInFront) {
    EXPECT_EQ(math::FormatDigits(1234, 20), "00000000000000001234");
    EXPECT_EQ(math::FormatDigits(0, 2), "00");
    EXPECT_EQ(math::FormatDigits(7, 2), "07");
    EXPECT_EQ(math::FormatDigits(123, 2), "123");
    // The width counts digits, not the sign.
    EXPECT_EQ(math::FormatDigits(-5, 2), "-05");
    // The magnitude of INT64_MIN does not fit in an int64_t, so simply negating it would overflow.
    EXPECT_EQ(math::FormatDigits(INT64_MIN, 2), "-9223372036854775808");
}

TEST(Random, SeededBoundsAndRepeatability) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        // No short circuit here: c draws on every pass and stays in step with a and b.
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);

    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);  // the upper bound never comes out
        seen.insert(v);
        const float f = r.Range(1.5f, 2.5f);
        EXPECT_GE(f, 1.5f);
        EXPECT_LE(f, 2.5f);
    }
    // The five values are -2 to 2, both ends included.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(r.Range(4, 4), 4);
    EXPECT_EQ(r.Range(5, 1), 5);
    EXPECT_FLOAT_EQ(r.Range(3.0f, 3.0f), 3.0f);
}
