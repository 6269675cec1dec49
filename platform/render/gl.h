#pragma once
// Small helpers over GL for the renderer: shader programs and a 4x4 matrix (column-major, as GL
// reads it). The world is left-handed (x right, y up, z forward), and so is view space.
#include <epoxy/gl.h>

#include <string>

#include "platform/math/math.h"

namespace mr::render {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  Vec3 point(const Vec3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  Vec3 column(int c) const { return {at(0, c), at(1, c), at(2, c)}; }

  // Translation * rotation * scale.
  static Mat4 trs(const Vec3& t, const Quat& q, const Vec3& s) {
    Mat4 r;
    Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      r.at(i, 0) = x[i] * s.x;
      r.at(i, 1) = y[i] * s.y;
      r.at(i, 2) = z[i] * s.z;
      r.at(i, 3) = t[i];
    }
    return r;
  }
  // The view of an eye at `eye` with the given (orthonormal) axes.
  static Mat4 view(const Vec3& eye, const Vec3& right, const Vec3& up, const Vec3& forward) {
    Mat4 r;
    const Vec3 axes[3] = {right, up, forward};
    for (int i = 0; i < 3; ++i) {
      r.at(i, 0) = axes[i].x;
      r.at(i, 1) = axes[i].y;
      r.at(i, 2) = axes[i].z;
      r.at(i, 3) = -dot(axes[i], eye);
    }
    return r;
  }
  static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    Mat4 r;
    float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    r.at(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
  }
  static Mat4 ortho(float halfWidth, float halfHeight, float nearZ, float farZ) {
    Mat4 r;
    r.at(0, 0) = 1 / halfWidth;
    r.at(1, 1) = 1 / halfHeight;
    r.at(2, 2) = 2 / (farZ - nearZ);
    r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
  }
  Mat4 inverse() const;
};

// Compiles and links a program from the bodies of its two shaders, each put behind the one
// preamble every program of the game shares: the GLSL version and then `defines` (lines of
// "#define NAME VALUE" that pick a variant). 0 with `error` set when it does not build.
GLuint buildProgram(const char* vertex, const char* fragment, const std::string& defines, std::string& error);

}  // namespace mr::render
