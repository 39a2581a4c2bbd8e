#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>

namespace zorvi::math {

namespace {
constexpr double kDegToRad = kPi / 180.0;

// A non-finite angle turns nothing rather than filling a rotation with NaN.
double FiniteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}
}  // namespace

Quat AngleAxis(float radians, const Vec3& axis) {
    const double half = double(radians) * 0.5;
    return Quat(float(Cos(half)), axis * float(Sin(half)));
}

Quat Euler(const Vec3& d) {
    const Quat qy = AngleAxis(float(FiniteOrZero(d.y) * kDegToRad), Vec3(0, 1, 0));
    const Quat qx = AngleAxis(float(FiniteOrZero(d.x) * kDegToRad), Vec3(1, 0, 0));
    const Quat qz = AngleAxis(float(FiniteOrZero(d.z) * kDegToRad), Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

float WrapAngle(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // fmod of a tiny negative number plus 360 can round up to exactly 360 in float.
    if (a >= 360.0f) a -= 360.0f;
    return a + 0.0f;  // turns -0 into 0, so dumps never show "-0.0"
}

Vec3 ToEuler(const Quat& q) {
    // Work in double: the pitch's asin is badly conditioned near +-90 degrees.
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double n = w * w + x * x + y * y + z * z;
    const double s = n > 0.0 ? 2.0 / n : 0.0;
    // Matrix elements of R = Ry * Rx * Rz that the decomposition needs.
    const double m00 = 1.0 - s * (y * y + z * z);
    const double m02 = s * (x * z + w * y);
    const double m10 = s * (x * y + w * z);
    const double m11 = 1.0 - s * (x * x + z * z);
    const double m12 = s * (y * z - w * x);
    const double m20 = s * (x * z - w * y);
    const double m22 = 1.0 - s * (x * x + y * y);

    const double sinPitch = std::clamp(-m12, -1.0, 1.0);
    double pitch = Asin(sinPitch);
    double yaw, roll;
    if (std::abs(sinPitch) < 0.9999999) {
        yaw = Atan2(m02, m22);
        roll = Atan2(m10, m11);
    } else {
        // Gimbal lock: yaw and roll turn about the same axis; put it all in the yaw.
        yaw = Atan2(-m20, m00);
        roll = 0.0;
    }
    return Vec3(WrapAngle(float(pitch / kDegToRad)), WrapAngle(float(yaw / kDegToRad)),
                WrapAngle(float(roll / kDegToRad)));
}

Vec3 Forward(const Quat& q) {
    return q * Vec3(0, 0, 1);
}
Vec3 Right(const Quat& q) {
    return q * Vec3(1, 0, 0);
}
Vec3 Up(const Quat& q) {
    return q * Vec3(0, 1, 0);
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    const double f = std::isfinite(t) ? std::clamp(double(t), 0.0, 1.0) : 0.0;
    double sign = 1.0;
    double c = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    if (c < 0.0) {
        sign = -1.0;
        c = -c;
    }
    double wa = 1.0 - f, wb = f;  // nearly the same rotation: a straight blend, no 0/0
    if (c < 1.0 - 1e-7) {
        const double angle = Acos(c), s = Sin(angle);
        wa = Sin((1.0 - f) * angle) / s;
        wb = Sin(f * angle) / s;
    }
    wb *= sign;
    const Quat q(float(wa * a.w + wb * b.w), float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y),
                 float(wa * a.z + wb * b.z));
    const float n = glm::length(q);
    return std::isfinite(n) && n > 0.0f ? q / n : Quat(1, 0, 0, 0);
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    if (!(len >= kEpsilon) || !std::isfinite(len) || !std::isfinite(glm::dot(up, up)))
        return Quat(1, 0, 0, 0);
    const Vec3 f = direction / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < kEpsilon) {
        // Looking straight along `up`: any right axis will do; pick one that is stable.
        r = glm::cross(std::abs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < kEpsilon || lt < kEpsilon) return Quat(1, 0, 0, 0);
    const Vec3 a = from / lf, b = to / lt;
    const float c = glm::dot(a, b);
    if (c < -0.999999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
        if (glm::length(axis) < kEpsilon) axis = glm::cross(Vec3(0, 1, 0), a);
        return AngleAxis(float(180.0 * kDegToRad), glm::normalize(axis));
    }
    const Vec3 axis = glm::cross(a, b);
    return glm::normalize(Quat(1.0f + c, axis.x, axis.y, axis.z));
}

Vec3 Reflect(const Vec3& d, const Vec3& n) {
    return d - 2.0f * glm::dot(d, n) * n;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
Vec2 Lerp(const Vec2& a, const Vec2& b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float Angle(const Vec3& a, const Vec3& b) {
    const float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (!(d >= 1e-15f) || !std::isfinite(d)) return 0.0f;
    return float(Acos(std::clamp(glm::dot(a, b) / d, -1.0f, 1.0f)) / kDegToRad);
}

double RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5) return lower + 1.0;
    if (diff < 0.5) return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int RoundToInt(float value) {
    return int(RoundHalfEven(value));
}
int CeilToInt(float value) {
    return int(std::ceil(value));
}

std::string FormatDigits(int64_t value, int digits) {
    const bool negative = value < 0;
    // Through unsigned so that the most negative value does not overflow.
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string text = std::to_string(magnitude);
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return negative ? "-" + text : text;
}

}  // namespace zorvi::math
