// Elementary functions from + - * / and sqrt only, so that every IEEE 754 build computes the same
// bits. floor, frexp, ldexp and fmod are exact operations and safe to take from the library.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/math/Math.h"

// x87 arithmetic would keep extra bits in registers and round at whim; SSE or wasm do not.
static_assert(FLT_EVAL_METHOD == 0, "floating point must be evaluated in its own precision");

namespace zorvi::math {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 as the double nearest it plus what that misses.
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in pieces of at most 24 bits: k * piece is exact for |k| < 2^29, so the reduction loses
// nothing even where x lies close to a multiple of pi/2.
constexpr double kHalfPi1 = 0x1.921fb4p+0;
constexpr double kHalfPi2 = 0x1.4442d0p-24;
constexpr double kHalfPi3 = 0x1.846988p-48;
constexpr double kHalfPi4 = 0x1.8cc516p-72;
constexpr double kHalfPi5 = 0x1.01b838p-96;
constexpr double kReduceLimit = 0x1p28;

// ln 2 with a 32-bit head (k * head is exact for the exponents a double has) and its remainder.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kLog2E = 0x1.71547652b82fep+0;

constexpr double Factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;  // exact up to 18!
    return f;
}

// Series coefficients, highest power first, for Horner's scheme. Built by the compiler with one
// correctly rounded division each, so they are the same constants in every build.
template <int Count, typename Term>
constexpr auto Coefficients(Term term) {
    struct Table {
        double c[Count];
    } t{};
    for (int i = 0; i < Count; ++i) t.c[i] = term(Count - 1 - i);
    return t;
}
template <typename Table>
double Horner(const Table& t, double z) {
    double p = t.c[0];
    for (size_t i = 1; i < sizeof(t.c) / sizeof(double); ++i) p = p * z + t.c[i];
    return p;
}
// (-1)^(i+1) / (2i+3)! for i = 0..7: sin r = r + r z (...), z = r^2.
constexpr auto kSin =
    Coefficients<8>([](int i) { return (i % 2 ? 1.0 : -1.0) / Factorial(2 * i + 3); });
// (-1)^(i+1) / (2i+2)! for i = 0..8: cos r = 1 + z (...).
constexpr auto kCos =
    Coefficients<9>([](int i) { return (i % 2 ? 1.0 : -1.0) / Factorial(2 * i + 2); });
// (-1)^(i+1) / (2i+3) for i = 0..11: atan t = t + t z (...).
constexpr auto kAtan = Coefficients<12>([](int i) { return (i % 2 ? 1.0 : -1.0) / (2 * i + 3); });
// 1 / (2i+3) for i = 0..10: atanh s = s + s z (...).
constexpr auto kAtanh = Coefficients<11>([](int i) { return 1.0 / (2 * i + 3); });
// 1 / (i+1)! for i = 0..15: e^r = 1 + r (...).
constexpr auto kExp = Coefficients<16>([](int i) { return 1.0 / Factorial(i + 1); });

// Taylor series on |r| <= pi/4 (a little more when rounding picks the neighbouring quadrant);
// the first omitted term is below 2^-60 of the result.
double SinKernel(double r) {
    const double z = r * r;
    return r + r * z * Horner(kSin, z);
}
double CosKernel(double r) {
    return 1.0 + r * r * Horner(kCos, r * r);
}

// Reduces x to r in about [-pi/4, pi/4] and the quadrant k mod 4.
double Reduce(double x, int& quadrant) {
    double k = std::floor(x * kTwoOverPi + 0.5);
    double r;
    if (std::fabs(x) < kReduceLimit) {
        r = x - k * kHalfPi1;
        r -= k * kHalfPi2;
        r -= k * kHalfPi3;
        r -= k * kHalfPi4;
        r -= k * kHalfPi5;
    } else {
        // Deterministic but coarse: such a number is a whole multiple of many radians.
        const double w = std::fmod(x, 4.0 * kHalfPiHi);
        k = std::floor(w * kTwoOverPi + 0.5);
        r = (w - k * kHalfPiHi) - k * kHalfPiLo;
    }
    quadrant = int(std::fmod(k, 4.0));
    if (quadrant < 0) quadrant += 4;
    return r;
}

// atan on [0, 1]: two halvings, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), bring t below
// tan(pi/16) ~ 0.199, where the series reaches double precision.
double AtanUnit(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double z = t * t;
    return 4.0 * (t + t * z * Horner(kAtan, z));
}

// e^r for |r| <= ln(2)/2.
double ExpKernel(double r) {
    return 1.0 + r * Horner(kExp, r);
}

// ln m for m in [sqrt(1/2), sqrt(2)]: 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.172.
double LogKernel(double m) {
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    return 2.0 * (s + s * z * Horner(kAtanh, z));
}

// Splits x > 0 (finite) into m in [sqrt(1/2), sqrt(2)) and e with x = m 2^e.
double SplitMantissa(double x, int& e) {
    double m = std::frexp(x, &e);
    if (m < 0x1.6a09e667f3bcdp-1) {
        m *= 2.0;
        --e;
    }
    return m;
}

}  // namespace

double Sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < 0x1p-27) return x;  // exact to the last bit, and keeps -0
    int q;
    const double r = Reduce(x, q);
    switch (q) {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}

double Cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    int q;
    const double r = Reduce(x, q);
    switch (q) {
        case 0:
            return CosKernel(r);
        case 1:
            return -SinKernel(r);
        case 2:
            return -CosKernel(r);
        default:
            return SinKernel(r);
    }
}

double Tan(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (std::fabs(x) < 0x1p-27) return x;
    int q;
    const double r = Reduce(x, q);
    const double s = SinKernel(r), c = CosKernel(r);
    return (q & 1) ? -c / s : s / c;
}

double Atan(double x) {
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    double r;
    if (a <= 1.0) {
        r = AtanUnit(a);
    } else {
        r = kHalfPiHi - (AtanUnit(1.0 / a) - kHalfPiLo);  // 1/inf is 0: pi/2
    }
    return x < 0 ? -r : (x == 0 ? x : r);  // keeps the sign of zero
}

double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const double ay = std::fabs(y), ax = std::fabs(x);
    const bool left = std::signbit(x);
    double r;
    if (ay == 0.0) {
        r = left ? kPiHi : 0.0;
    } else if (ax == 0.0) {
        r = kHalfPiHi;
    } else if (std::isinf(ax) && std::isinf(ay)) {
        r = left ? 3.0 * kHalfPiHi / 2.0 : kHalfPiHi / 2.0;
    } else {
        // The angle of (|x|, |y|) in [0, pi/2], then mirrored for a negative x.
        r = ay <= ax ? AtanUnit(ay / ax) : kHalfPiHi - (AtanUnit(ax / ay) - kHalfPiLo);
        if (left) r = kPiHi - (r - kPiLo);
    }
    return std::signbit(y) ? -r : r;
}

double Asin(double x) {
    if (!(std::fabs(x) <= 1.0)) return kNaN;
    // (1 - x)(1 + x) rather than 1 - x^2: keeps its accuracy near +-1.
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
    if (!(std::fabs(x) <= 1.0)) return kNaN;
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.8) return kInf;
    if (x < -745.2) return 0.0;
    const double k = std::floor(x * kLog2E + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    return std::ldexp(ExpKernel(r), int(k));
}

double Exp2(double x) {
    if (std::isnan(x)) return x;
    if (x > 1024.0) return kInf;
    if (x < -1075.0) return 0.0;
    const double k = std::floor(x + 0.5);
    const double f = x - k;  // exact; whole powers of two come out exact
    return std::ldexp(ExpKernel(f * kLn2Hi + f * kLn2Lo), int(k));
}

double Log(double x) {
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return x;
    int e;
    const double m = SplitMantissa(x, e);
    return e * kLn2Hi + (LogKernel(m) + e * kLn2Lo);
}

double Log2(double x) {
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return x;
    int e;
    const double m = SplitMantissa(x, e);
    return e + LogKernel(m) * kLog2E;  // whole powers of two come out exact
}

}  // namespace zorvi::math
