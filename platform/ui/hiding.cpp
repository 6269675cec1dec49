/*
 * Hides and shows objects by writing state they already have: the local scale, the drawn flag of
 * each Drawable, or the enabled flag of each platform control. Nothing is remembered here, so
 * isCollapsed and isDrawn read the answer back from the object. A switch that finds no component
 * to act on logs an error and changes nothing.
 */
#include "platform/ui/hiding.h"

#include "platform/anim/drawable.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace mr {

namespace {
// Game components that take the finger are left alone: switching them off would stop their updates.
bool isPlatformControl(const Component& c) {
  return dynamic_cast<const SpriteButton*>(&c) || dynamic_cast<const Button*>(&c) ||
         dynamic_cast<const Toggle*>(&c) || dynamic_cast<const Slider*>(&c) ||
         dynamic_cast<const TextInput*>(&c) || dynamic_cast<const PointerEvents*>(&c);
}
}  // namespace

void collapse(GameObject& object) {
  object.setLocalScale(Vec3::zero());
}

void restore(GameObject& object) {
  // The scale before the collapse is not kept: an object that stood at (2, 2, 1) comes back at (1,
  // 1, 1).
  object.setLocalScale(Vec3::one());
}

bool isCollapsed(const GameObject& object) {
  const Vec3& s = object.localScale();
  // z does not count: a scale of (1, 1, 0) still covers an area seen from the front.
  return s.x == 0 || s.y == 0;
}

void setDrawn(GameObject& object, bool drawn) {
  bool any = false;
  for (Drawable* d : object.getComponents<Drawable>()) {
    d->setDrawn(drawn);
    any = true;
  }
  if (!any)
    object.world().log().error("\"" + object.name() + "\" has nothing to draw (drawn switched " +
                               (drawn ? "on" : "off") + ")");
}

bool isDrawn(const GameObject& object) {
  for (const Drawable* d : object.getComponents<Drawable>())
    if (d->drawn()) return true;
  return false;
}

void setButtonEnabled(GameObject& object, bool enabled) {
  bool any = false;
  for (const auto& c : object.components())
    if (isPlatformControl(*c)) {
      c->setEnabled(enabled);
      any = true;
    }
  if (!any)
    object.world().log().error("\"" + object.name() + "\" has no button to " +
                               (enabled ? "enable" : "disable"));
}

}  // namespace mr
