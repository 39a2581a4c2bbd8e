/*
 * Checks the elementary functions and the rotation helpers of the math library in three tests. The
 * first draws inputs from a seeded Random, runs them through our function and the C library's, and
 * keeps the largest gap, counted in units in the last place by Ordered and UlpsApart. The second
 * compares zeros, infinities, NaN and domain edges with fixed answers, using the same distance.
 * The third feeds non-finite angles, quaternions and directions to the rotation helpers and
 * expects finite results. Seeds are fixed and each test builds its own data, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/math/Math.h"
#include "platform/math/Random.h"

using namespace zorvi;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Distance in units in the last place: the number of representable values between a and b.
int64_t Ordered(double v) {
    // Read as integers, positive doubles already sort by value, but negative ones sort backwards.
    // Subtracting those from the minimum mirrors them below zero: -0.0 is the sign bit alone, so
    // it gives min - min = 0, the same as +0.0, and the smallest negative denormal gives -1.
    // Neighbouring doubles thus differ by one even across zero.
    int64_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
}
int64_t UlpsApart(double a, double b) {
    const int64_t d = Ordered(a) - Ordered(b);
    return d < 0 ? -d : d;
}
// The same mapping on 32 bits. A float keeps 29 fewer fraction bits than a double, so for normal
// values one float ulp spans 2^29 double ulps.
int32_t Ordered(float v) {
    int32_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? std::numeric_limits<int32_t>::min() - i : i;
}
int32_t UlpsApart(float a, float b) {
    const int32_t d = Ordered(a) - Ordered(b);
    return d < 0 ? -d : d;
}

// One row of the comparison table. The functions are held in std::function, not plain pointers,
// because one of the samplers captures a local.
struct Sampled {
    const char* name;
    std::function<double(double)> ours, libm;
    std::function<double(Random&)> sample;
    int64_t doubleUlps;  // the largest error allowed against the libm, in doubles
};

double Uniform(Random& r, double lo, double hi) {
    // The first draw fills the upper 32 bits of the fraction and the second the 32 below, since a
    // single draw would leave the low bits of a double unused. The sum can round up to 1, so hi
    // itself may come out.
    const double u = double(r.Next()) / 4294967296.0 + double(r.Next()) / 18446744073709551616.0;
    return lo + (hi - lo) * u;
}
// Spread over many orders of magnitude, either sign.
double Scattered(Random& r, double minExp, double maxExp) {
    // The exponent is uniform, not the value, so each decade is equally likely: with bounds -8 and
    // 8, a middle draw gives 10^0 = 1. One more draw then picks the sign.
    const double v = std::pow(10.0, Uniform(r, minExp, maxExp));
    return (r.Next() & 1) ? -v : v;
}

}  // namespace

// Measured over 300 000 samples each against glibc 2.36's libm (itself within an ulp of the
// truth), in units in the last place of a double: Sin and Cos 1 (2 beyond 10^7 radians), Tan 3,
// Asin, Acos, Atan and Atan2 5, Exp and Exp2 1, Log and Log2 2. The bounds below leave one ulp
// for another libm. Rounded to float, every sampled result equalled float(libm) (the test allows
// 1 float ulp, for a double result that lies next to a float midpoint).
TEST(Elementary, AgreesWithTheLibmOverLargeSamples) {
    const double halfPi = math::kPi / 2;
    const Sampled cases[] = {
        {"Sin", [](double x) { return math::Sin(x); }, [](double x) { return std::sin(x); },
         [](Random& r) { return Uniform(r, -20, 20); }, 2},
        {"Sin far", [](double x) { return math::Sin(x); }, [](double x) { return std::sin(x); },
         [](Random& r) { return Uniform(r, -2.5e8, 2.5e8); }, 2},
        // Next to the zeros, where a careless reduction loses every bit.
        {"Sin near k pi", [](double x) { return math::Sin(x); },
         [](double x) { return std::sin(x); },
         [](Random& r) { return double(float(std::floor(Uniform(r, 1, 2e5)) * math::kPi)); }, 2},
        {"Cos", [](double x) { return math::Cos(x); }, [](double x) { return std::cos(x); },
         [](Random& r) { return Uniform(r, -20, 20); }, 2},
        {"Cos near k pi/2", [](double x) { return math::Cos(x); },
         [](double x) { return std::cos(x); },
         [=](Random& r) {
             // Odd multiples of pi/2 are the zeros of the cosine: k = 1 gives 3 pi/2, about 4.712.
             // Rounding to float moves the input slightly off the zero, so the right answer is
             // tiny but not 0, and any error in the reduction shows up large in ulps.
             return double(float((2 * std::floor(Uniform(r, 0, 1e5)) + 1) * halfPi));
         },
         2},
        {"Tan", [](double x) { return math::Tan(x); }, [](double x) { return std::tan(x); },
         [](Random& r) { return Uniform(r, -20, 20); }, 4},
        {"Asin", [](double x) { return math::Asin(x); }, [](double x) { return std::asin(x); },
         [](Random& r) { return Uniform(r, -1, 1); }, 6},
        {"Acos", [](double x) { return math::Acos(x); }, [](double x) { return std::acos(x); },
         [](Random& r) { return Uniform(r, -1, 1); }, 6},
        {"Acos near 1", [](double x) { return math::Acos(x); },
         [](double x) { return std::acos(x); }, [](Random& r) { return 1 - Scattered(r, -15, -1); },
         6},
        {"Atan", [](double x) { return math::Atan(x); }, [](double x) { return std::atan(x); },
         [](Random& r) { return Scattered(r, -8, 8); }, 6},
        {"Exp", [](double x) { return math::Exp(x); }, [](double x) { return std::exp(x); },
         [](Random& r) { return Uniform(r, -700, 700); }, 2},
        {"Exp2", [](double x) { return math::Exp2(x); }, [](double x) { return std::exp2(x); },
         [](Random& r) { return Uniform(r, -1000, 1000); }, 2},
        {"Log", [](double x) { return math::Log(x); }, [](double x) { return std::log(x); },
         [](Random& r) { return std::fabs(Scattered(r, -300, 300)); }, 3},
        {"Log2", [](double x) { return math::Log2(x); }, [](double x) { return std::log2(x); },
         [](Random& r) { return std::fabs(Scattered(r, -300, 300)); }, 3},
    };
    for (const Sampled& c : cases) {
        // Seeded anew for each row, so adding, removing or reordering rows leaves the inputs of
        // the others as they were.
        Random random(11);
        int64_t worst = 0, worstFloat = 0;
        double worstAt = 0;
        int floatMisses = 0;
        constexpr int kSamples = 300000;
        for (int i = 0; i < kSamples; ++i) {
            const double x = c.sample(random);
            const int64_t e = UlpsApart(c.ours(x), c.libm(x));
            // Strictly greater, so worstAt names the first input that reached the worst error; it
            // stays 0 when no sample differs.
            if (e > worst) worst = e, worstAt = x;
            // The second pass rounds the input to float first, so both sides see the same float.
            // The double forms still do the work, and just their results are rounded. Results
            // beyond float's range, such as Exp(700) at about 1e304, become infinite on both sides
            // and count as equal.
            const float xf = float(x);
            const int32_t ef = UlpsApart(float(c.ours(xf)), float(c.libm(xf)));
            // The type is spelled out because ef is 32 bits wide and std::max cannot deduce one
            // type from two.
            worstFloat = std::max<int64_t>(worstFloat, ef);
            floatMisses += ef != 0;
        }
        std::printf(
            "%-16s worst %lld double ulps (at %.17g), %lld float ulps, %d of %d floats off\n",
            c.name, (long long)worst, worstAt, (long long)worstFloat, floatMisses, kSamples);
        // An EXPECT rather than an ASSERT: a row over its bound is reported and the remaining rows
        // still run. The count of float misses is printed but not held to a limit.
        EXPECT_LE(worst, c.doubleUlps) << c.name << " at " << worstAt;
        EXPECT_LE(worstFloat, 1) << c.name;
    }

    // Atan2 takes two arguments and does not fit the table, so it has its own loop. Drawing both
    // coordinates from -100 to 100 covers all four quadrants.
    Random random(5);
    int64_t worst = 0;
    for (int i = 0; i < 300000; ++i) {
        const double y = Uniform(random, -100, 100), x = Uniform(random, -100, 100);
        worst = std::max(worst, UlpsApart(math::Atan2(y, x), std::atan2(y, x)));
    }
    std::printf("%-16s worst %lld double ulps\n", "Atan2", (long long)worst);
    EXPECT_LE(worst, 6);
}

TEST(Elementary, SpecialValuesFollowC) {
    // The calls are made while the table is being filled; the loop below just compares stored
    // values.
    struct Case {
        const char* name;
        double got, want;
    };
    const double pi = math::kPi, halfPi = pi / 2;
    const Case cases[] = {
        {"Sin(0)", math::Sin(0.0), 0.0},
        {"Sin(-0)", math::Sin(-0.0), -0.0},
        {"Cos(0)", math::Cos(0.0), 1.0},
        {"Sin(inf)", math::Sin(kInf), kNaN},
        {"Cos(-inf)", math::Cos(-kInf), kNaN},
        {"Tan(NaN)", math::Tan(kNaN), kNaN},
        {"Asin(1)", math::Asin(1.0), halfPi},
        {"Asin(-1)", math::Asin(-1.0), -halfPi},
        {"Asin(-0)", math::Asin(-0.0), -0.0},
        {"Asin(1.5)", math::Asin(1.5), kNaN},
        {"Acos(1)", math::Acos(1.0), 0.0},
        {"Acos(-1)", math::Acos(-1.0), pi},
        {"Acos(-1.0001)", math::Acos(-1.0001), kNaN},
        {"Acos(NaN)", math::Acos(kNaN), kNaN},
        {"Atan(-0)", math::Atan(-0.0), -0.0},
        {"Atan(inf)", math::Atan(kInf), halfPi},
        {"Atan(-inf)", math::Atan(-kInf), -halfPi},
        {"Atan2(0, -0)", math::Atan2(0.0, -0.0), pi},
        {"Atan2(-0, -1)", math::Atan2(-0.0, -1.0), -pi},
        {"Atan2(-0, 1)", math::Atan2(-0.0, 1.0), -0.0},
        {"Atan2(1, 0)", math::Atan2(1.0, 0.0), halfPi},
        {"Atan2(-1, 0)", math::Atan2(-1.0, 0.0), -halfPi},
        {"Atan2(1, -1)", math::Atan2(1.0, -1.0), 3 * pi / 4},
        {"Atan2(inf, -inf)", math::Atan2(kInf, -kInf), 3 * pi / 4},
        {"Atan2(-inf, inf)", math::Atan2(-kInf, kInf), -pi / 4},
        {"Atan2(1, inf)", math::Atan2(1.0, kInf), 0.0},
        {"Atan2(1, -inf)", math::Atan2(1.0, -kInf), pi},
        {"Atan2(NaN, 1)", math::Atan2(kNaN, 1.0), kNaN},
        {"Atan2(1e-300, 1e300)", math::Atan2(1e-300, 1e300), 0.0},
        {"Exp(0)", math::Exp(0.0), 1.0},
        {"Exp(1000)", math::Exp(1000.0), kInf},
        {"Exp(-1000)", math::Exp(-1000.0), 0.0},
        {"Exp(-inf)", math::Exp(-kInf), 0.0},
        {"Exp(NaN)", math::Exp(kNaN), kNaN},
        {"Exp2(10)", math::Exp2(10.0), 1024.0},
        {"Exp2(-1074)", math::Exp2(-1074.0), std::numeric_limits<double>::denorm_min()},
        {"Exp2(1024)", math::Exp2(1024.0), kInf},
        {"Log(1)", math::Log(1.0), 0.0},
        {"Log(0)", math::Log(0.0), -kInf},
        {"Log(-1)", math::Log(-1.0), kNaN},
        {"Log(inf)", math::Log(kInf), kInf},
        {"Log2(8)", math::Log2(8.0), 3.0},
        {"Log2(0.125)", math::Log2(0.125), -3.0},
        {"Log2(denorm_min)", math::Log2(std::numeric_limits<double>::denorm_min()), -1074.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NaN is unequal to everything, itself included, and its payload bits may vary, so neither
        // == nor a distance in ulps would do here.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(c.got)) << c.got;
        } else {
            // Exact, sign of zero included; the pi multiples to within an ulp.
            EXPECT_LE(UlpsApart(c.got, c.want), 1) << c.got << " vs " << c.want;
            // UlpsApart puts 0.0 and -0.0 at distance 0, so this check alone tells them apart, as
            // for Atan2(-0, 1), which must give -0.0.
            EXPECT_EQ(std::signbit(c.got), std::signbit(c.want));
        }
    }
    // The float forms take and give floats, with no detour through an overload of the libm.
    EXPECT_EQ(math::Sin(0.5f), float(math::Sin(0.5)));
    EXPECT_EQ(math::Log2(4.0f), 2.0f);
}

TEST(Elementary, RotationHelpersGiveSafeResultsForNonFiniteInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Quat id(1, 0, 0, 0);
    const Quat yaw = math::Euler(0, 40, 0);
    struct Case {
        const char* name;
        Quat got, want;
    };
    // A bad angle counts as 0 while the good ones keep their effect: an infinite pitch with yaw 40
    // gives the plain yaw of 40. A NaN t gives the start of the Slerp, and a direction that is not
    // finite gives the identity.
    const Case cases[] = {
        {"Euler(NaN yaw)", math::Euler(10, nan, 0), math::Euler(10, 0, 0)},
        {"Euler(inf pitch)", math::Euler(inf, 40, 0), yaw},
        {"Slerp(NaN t)", math::Slerp(yaw, id, nan), yaw},
        {"Slerp(NaN quaternion)", math::Slerp(Quat(nan, 0, 0, 0), id, 0.5f), id},
        {"LookRotation(NaN)", math::LookRotation({nan, 0, 1}), id},
        {"LookRotation(inf)", math::LookRotation({inf, 0, 1}), id},
        {"LookRotation(NaN up)", math::LookRotation({0, 0, 1}, {nan, 1, 0}), id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared component by component, so the sign matters too: q and -q are the same rotation
        // but would not match here. A NaN component fails, as no comparison with it holds.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.got[i], c.want[i], 1e-6f);
    }
    EXPECT_EQ(math::Angle({nan, 0, 0}, {1, 0, 0}), 0.0f);
    EXPECT_EQ(math::Angle({inf, 0, 0}, {1, 0, 0}), 0.0f);
    // The second vector has length 3: the angle, in degrees, must not depend on the lengths.
    EXPECT_NEAR(math::Angle({1, 0, 0}, {0, 0, -3}), 90.0f, 1e-5f);
    // Slerp: halfway by angle, not by chord, and the same rotation twice stays put.
    EXPECT_NEAR(math::ToEuler(math::Slerp(id, math::Euler(0, 120, 0), 0.25f)).y, 30.0f, 1e-3f);
    // With equal ends the angle between them is 0, and the textbook formula would divide by its
    // sine.
    const Quat same = math::Slerp(yaw, yaw, 0.3f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(same[i], yaw[i], 1e-6f);
}
