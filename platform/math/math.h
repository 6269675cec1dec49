#pragma once
// Small vector, quaternion and colour types for transforms. Angles at the API are degrees.
#include <cmath>

namespace mr {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
  return v * s;
}
constexpr float dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scaleBy(const Vec3& a, const Vec3& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float length(const Vec3& v) {
  return std::sqrt(dot(v, v));
}
inline float distance(const Vec3& a, const Vec3& b) {
  return length(a - b);
}
inline Vec3 normalized(const Vec3& v) {
  float l = length(v);
  return l > 1e-6f ? v / l : Vec3{};
}
constexpr Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * t;
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Rotation quaternion. Euler angles follow the usual game-engine convention: degrees, applied
// about z first, then x, then y (so q = qy * qx * qz), and reported in 0 <= a < 360 per axis.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat identity() { return {}; }
  static Quat axisAngle(const Vec3& axis, float degrees);
  static Quat euler(const Vec3& degrees);
  static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());

  // Euler angles in degrees, each in [0, 360).
  Vec3 toEuler() const;
  Quat operator*(const Quat& o) const;
  Vec3 rotate(const Vec3& v) const;
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

inline Vec3 operator*(const Quat& q, const Vec3& v) {
  return q.rotate(v);
}

// An angle in degrees brought into [0, 360).
float wrapDegrees(float degrees);
// Signed shortest difference b - a in degrees, in (-180, 180].
float deltaAngle(float a, float b);
// Angle between two rotations in degrees.
float angleBetween(const Quat& a, const Quat& b);
Quat slerp(const Quat& a, const Quat& b, float t);

}  // namespace mr
