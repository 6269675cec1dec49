/*
 * Builds, combines, applies and blends quaternion rotations, and wraps and compares angles.
 * Callers give and get degrees; radians stay inside. euler and toEuler rely on the same order of
 * axes, so a change to one needs the matching change in the other.
 */
#include "platform/math/math.h"

#include <algorithm>

namespace mr {

Quat Quat::axisAngle(const Vec3& axis, float degrees) {
  Vec3 n = mr::normalized(axis);
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

// The rightmost factor acts first: the turn is about z, then x, then y.
Quat Quat::euler(const Vec3& d) {
  Quat qx = axisAngle({1, 0, 0}, d.x);
  Quat qy = axisAngle({0, 1, 0}, d.y);
  Quat qz = axisAngle({0, 0, 1}, d.z);
  return (qy * qx * qz).normalized();
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(const Vec3& v) const {
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return {};
  return {x / l, y / l, z / l, w / l};
}

float wrapDegrees(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to 360 itself, which must become 0 to stay
  // below 360.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

// The shorter turn from a to b, above -180 and up to 180: from 350 to 10 the difference -340 wraps
// to 20; from 10 to 350 it is 340, giving -20.
float deltaAngle(float a, float b) {
  float d = wrapDegrees(b - a);
  return d > 180.0f ? d - 360.0f : d;
}

Vec3 Quat::toEuler() const {
  // Rotation matrix entries of q = qy * qx * qz.
  Quat q = normalized();
  float m12 = 2 * (q.y * q.z - q.w * q.x);  // -sin(x)
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::abs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
  } else {
    // Gimbal lock: fold the whole yaw into y.
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    ey = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
    ez = 0;
  }
  auto clean = [](float deg) {
    // Rounding comes before wrapping, so 359.99998 becomes 360 and then 0.
    float r = std::round(deg * 1e4f) / 1e4f;  // drop float noise such as 359.99998
    return wrapDegrees(r);
  };
  return {clean(ex * kRadToDeg), clean(ey * kRadToDeg), clean(ez * kRadToDeg)};
}

Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = mr::normalized(forward);
  if (length(f) < 1e-6f) return {};
  Vec3 r = cross(up, f);
  // An up vector along forward leaves no right vector, so z stands in for it, and when forward
  // lies along z too, right is simply x.
  if (length(r) < 1e-6f) r = cross(Vec3{0, 0, 1}, f);
  if (length(r) < 1e-6f) r = Vec3{1, 0, 0};
  r = mr::normalized(r);
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component known to be large, so s stays well away from
  // zero.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

float angleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; rounding can push d past 1, where
  // acos gives NaN.
  float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

Quat slerp(const Quat& a, const Quat& bIn, float t) {
  Quat b = bIn;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // Flipping the sign of b keeps its rotation and makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal quaternions would divide by a sine close to zero below, so they are mixed
  // linearly and rescaled to unit length.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace mr
