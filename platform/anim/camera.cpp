/*
 * Finds the cameras that are on and puts them in drawing order. camerasOn() sends each root object
 * through collect(), which walks the tree depth first and appends to one shared vector, then sorts
 * that vector by depth.
 */
#include "platform/anim/camera.h"

#include <algorithm>

#include "platform/engine/world.h"

namespace mr {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("depth", &Camera::depth)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("drawsWorld", &Camera::drawsWorld);
}

namespace {
void collect(const GameObject& o, std::vector<Camera*>& out) {
  // Ends the walk for the whole subtree, so cameras below an inactive object are not visited.
  if (!o.activeInHierarchy()) return;
  for (Camera* c : o.getComponents<Camera>())
    if (c->isOn()) out.push_back(c);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (const GameObject* child = o.child(i)) collect(*child, out);
}
}  // namespace

std::vector<Camera*> camerasOn(const World& world) {
  std::vector<Camera*> out;
  for (const GameObject* root : world.roots()) collect(*root, out);
  // Stable, so equal depths keep the order of the walk.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

}  // namespace mr
