// Vector and rotation maths with the engine's conventions: x right, y up, z forward (left-handed),
// angles in degrees, Euler rotations applied z, then x, then y (R = Ry * Rx * Rz).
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
