/*
 * Builds each primitive's triangles on the CPU from a few corner or profile formulas, with no
 * shared state. The shapes all end in `tri`, which emits the vertices and settles normal and
 * winding from a point on the inner side. The box goes through `quad`, and the round shapes give
 * `lathe` a profile to sweep around y. `shapeRadius` repeats the resulting sizes by hand, so a
 * changed dimension needs its radius changed too.
 */
#include "platform/render/meshes.h"

#include <cmath>
#include <numbers>

namespace mr::render {

namespace {

struct P {
  float x, y, z;
};
P sub(P a, P b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P cross(P a, P b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// One triangle with its face normal; winding is clockwise seen from outside (the world is
// left-handed), and the normal is computed to point away from `inside`.
void tri(std::vector<Vertex>& out, P a, P b, P c, P inside) {
  P n = cross(sub(b, a), sub(c, a));
  float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // The length is twice the triangle's area; a collapsed triangle has no direction and would
  // divide by zero.
  if (len < 1e-9f) return;
  n = {n.x / len, n.y / len, n.z / len};
  P centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  P away = sub(centre, inside);
  // Swapping two corners along with the normal keeps winding and lighting in agreement, so callers
  // may list corners in either direction.
  if (n.x * away.x + n.y * away.y + n.z * away.z < 0) {
    n = {-n.x, -n.y, -n.z};
    std::swap(b, c);
  }
  for (P p : {a, b, c}) out.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
}

// The corners must follow the outline, since the split runs along a-c.
void quad(std::vector<Vertex>& out, P a, P b, P c, P d, P inside) {
  tri(out, a, b, c, inside);
  tri(out, a, c, d, inside);
}

std::vector<Vertex> box() {
  std::vector<Vertex> v;
  const float h = 0.5f;
  P c[8];
  // Bits 0, 1 and 2 of the index pick the x, y and z side: corner 5 is (h, -h, h).
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
  const P o{0, 0, 0};
  quad(v, c[0], c[1], c[3], c[2], o);  // z-
  quad(v, c[4], c[5], c[7], c[6], o);  // z+
  quad(v, c[0], c[2], c[6], c[4], o);  // x-
  quad(v, c[1], c[3], c[7], c[5], o);  // x+
  quad(v, c[0], c[1], c[5], c[4], o);  // y-
  quad(v, c[2], c[3], c[7], c[6], o);  // y+
  return v;
}

// A surface of revolution around y: `ring(i)` gives the radius and height of ring i.
template <class F>
std::vector<Vertex> lathe(int segments, int rings, F ring) {
  std::vector<Vertex> v;
  auto at = [&](int s, int r) {
    auto [radius, y] = ring(r);
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
    return P{radius * std::cos(a), y, radius * std::sin(a)};
  };
  // `rings` counts bands, so `ring` must also answer for index `rings`.
  for (int r = 0; r < rings; ++r) {
    const float r0 = ring(r).first, r1 = ring(r + 1).first;
    const P inside{0, 0, 0};
    for (int s = 0; s < segments; ++s) {
      P a = at(s, r), b = at(s + 1, r), c = at(s + 1, r + 1), d = at(s, r + 1);
      // At a pole two corners coincide, leaving one triangle. The tolerance is needed because the
      // float sine of pi is not exactly 0.
      if (r0 < 1e-6f)
        tri(v, a, c, d, inside);
      else if (r1 < 1e-6f)
        tri(v, a, b, c, inside);
      else
        quad(v, a, b, c, d, inside);
    }
  }
  return v;
}

std::vector<Vertex> sphere() {
  const int rings = 8;
  return lathe(12, rings, [&](int r) {
    float t = std::numbers::pi_v<float> * static_cast<float>(r) / rings;
    return std::pair{0.5f * std::sin(t), -0.5f * std::cos(t)};
  });
}

std::vector<Vertex> cylinder() {
  // bottom cap, side, top cap
  return lathe(16, 3, [](int r) {
    switch (r) {
      case 0:
        return std::pair{0.0f, -1.0f};
      case 1:
        return std::pair{0.5f, -1.0f};
      case 2:
        return std::pair{0.5f, 1.0f};
      default:
        return std::pair{0.0f, 1.0f};
    }
  });
}

std::vector<Vertex> capsule() {
  const int cap = 4;
  // Nine bands: four per dome, plus the straight side between ring 4 (height -0.5) and ring 5
  // (height 0.5).
  return lathe(12, 2 * cap + 1, [&](int r) {
    if (r <= cap) {
      float t = std::numbers::pi_v<float> / 2 * static_cast<float>(r) / cap;
      return std::pair{0.5f * std::sin(t), -0.5f - 0.5f * std::cos(t)};
    }
    float t = std::numbers::pi_v<float> / 2 * static_cast<float>(r - cap - 1) / cap;
    return std::pair{0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)};
  });
}

std::vector<Vertex> plane() {
  std::vector<Vertex> v;
  const float h = 5;
  // The inner point lies below, turning the normals up; the origin is in the plane and could not
  // decide a side.
  tri(v, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {0, -1, 0});
  tri(v, {-h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, -1, 0});
  return v;
}

}  // namespace

std::vector<Vertex> shapeMesh(Shape shape) {
  switch (shape) {
    case Shape::Box:
      return box();
    case Shape::Sphere:
      return sphere();
    case Shape::Cylinder:
      return cylinder();
    case Shape::Capsule:
      return capsule();
    case Shape::Plane:
      return plane();
    case Shape::Count:
      break;
  }
  return {};
}

float shapeRadius(Shape shape) {
  switch (shape) {
    case Shape::Box:
      // Half the diagonal, sqrt(0.75) = 0.866, rounded up so culling never cuts a corner.
      return 0.87f;
    case Shape::Sphere:
      return 0.5f;
    case Shape::Cylinder:
    case Shape::Capsule:
      return 1.12f;
    case Shape::Plane:
      return 7.08f;
    case Shape::Count:
      break;
  }
  return 1;
}

}  // namespace mr::render
