// Vector and rotation maths with the engine's conventions: x right, y up, z forward (left-handed),
// angles in degrees, Euler rotations applied z, then x, then y (R = Ry * Rx * Rz).
//
// Game code and the engine must not call std:: (or C, or GLM) trigonometry, pow, exp or log:
// glibc's libm on the desktop and musl's under WebAssembly round them differently in the last
// bit, and a replay must give the same dump, bit for bit, in both builds. Use the functions
// below, which are built from + - * / and sqrt alone. tools/check-math-calls.sh enforces this.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zorvi {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace math {

constexpr float kEpsilon = 1e-6f;
constexpr double kPi = 3.14159265358979323846;

// Elementary functions, the same to the bit on every IEEE 754 machine. Errors below a few units
// in the last place of a double (the tests measure them against the system's libm), so far
// below a float's; special values as in C (NaN in, NaN out; Sin(inf) is NaN; Atan(inf) is pi/2).
// Sin, Cos and Tan keep that accuracy for |x| < 2^28; beyond it they stay deterministic and in
// range, though a float that large has no meaningful phase anyway.
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Asin(double x);
double Acos(double x);
double Atan(double x);
double Atan2(double y, double x);
double Exp(double x);
double Exp2(double x);
double Log(double x);
double Log2(double x);
// Float forms, rounded once from the double result.
inline float Sin(float x) {
    return float(Sin(double(x)));
}
inline float Cos(float x) {
    return float(Cos(double(x)));
}
inline float Tan(float x) {
    return float(Tan(double(x)));
}
inline float Asin(float x) {
    return float(Asin(double(x)));
}
inline float Acos(float x) {
    return float(Acos(double(x)));
}
inline float Atan(float x) {
    return float(Atan(double(x)));
}
inline float Atan2(float y, float x) {
    return float(Atan2(double(y), double(x)));
}
inline float Exp(float x) {
    return float(Exp(double(x)));
}
inline float Exp2(float x) {
    return float(Exp2(double(x)));
}
inline float Log(float x) {
    return float(Log(double(x)));
}
inline float Log2(float x) {
    return float(Log2(double(x)));
}

/// Rotation by `radians` about the unit `axis`, as glm::angleAxis but deterministic.
Quat AngleAxis(float radians, const Vec3& axis);

/// Rotation from Euler angles in degrees (pitch about x, yaw about y, roll about z).
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}

/// Euler angles in degrees of a rotation, each wrapped into [0, 360).
Vec3 ToEuler(const Quat& q);

/// An angle in degrees wrapped into [0, 360).
float WrapAngle(float degrees);

Vec3 Forward(const Quat& q);
Vec3 Right(const Quat& q);
Vec3 Up(const Quat& q);

/// Spherical interpolation, fraction clamped to [0, 1], the shorter way round.
Quat Slerp(const Quat& a, const Quat& b, float t);

/// Rotation whose forward is `direction` and whose up is as close to `up` as possible;
/// the identity for a zero direction.
Quat LookRotation(const Vec3& direction, const Vec3& up = Vec3(0, 1, 0));

/// The shortest rotation taking direction `from` onto direction `to`.
Quat FromToRotation(const Vec3& from, const Vec3& to);

/// Reflection of `direction` about the plane with unit normal `normal`: d - 2(d.n)n.
Vec3 Reflect(const Vec3& direction, const Vec3& normal);

/// Linear interpolation with the fraction clamped to [0, 1].
float Lerp(float a, float b, float t);
Vec2 Lerp(const Vec2& a, const Vec2& b, float t);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

/// Angle in degrees between two directions, in [0, 180].
float Angle(const Vec3& a, const Vec3& b);

/// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);
int RoundToInt(float value);

/// Rounds up (the ceiling) to an integer.
int CeilToInt(float value);

/// Decimal integer padded with leading zeros to `digits` digits ("D20", "D2");
/// a negative number keeps its minus sign in front of the padded digits.
std::string FormatDigits(int64_t value, int digits);

}  // namespace math
}  // namespace zorvi
