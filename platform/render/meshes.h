#pragma once
// The primitive shapes as flat-shaded triangle lists (one normal per face: the low-poly look).
// Sizes follow the usual unit primitives: box 1 x 1 x 1, sphere 1 across, cylinder and capsule
// 1 across and 2 tall, plane 10 x 10 lying flat (facing up); all centred on the object, sized by
// its scale.
#include <vector>

namespace mr::render {

struct Vertex {
  float position[3];
  float normal[3];
};

enum class Shape { Box, Sphere, Cylinder, Capsule, Plane, Count };

std::vector<Vertex> shapeMesh(Shape shape);
// The radius of a sphere around the unit shape (for culling).
float shapeRadius(Shape shape);

}  // namespace mr::render
