#pragma once
// Cameras. A camera is on while it is enabled and its object is active in the hierarchy, so the
// game switches cameras by activating and deactivating their objects. Cameras that are on draw
// in ascending drawing depth, a later one over an earlier one.
//
// Scene fields: "fieldOfView" (degrees, vertical), "depth", "nearClip", "farClip",
// "orthographic", "orthographicSize" (half the view height, for 2D cameras), "drawsWorld" (false
// for a camera that only looks at the screen layer: it never hides the 3D world).
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

class World;

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float depth = 0;
  float nearClip = 0.3f;
  float farClip = 1000;
  bool orthographic = false;
  float orthographicSize = 5;
  bool drawsWorld = true;

  bool isOn() const { return isActiveAndEnabled(); }
  static void describe(TypeBuilder<Camera>& t);
};

// The cameras that are on, in drawing order (ascending depth; equal depths in scene order).
std::vector<Camera*> camerasOn(const World& world);

}  // namespace mr
