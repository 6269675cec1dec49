/*
 * Moves a camera sideways round a target and switches between two cameras on request; the two
 * components share no state.
 */
#include "vehicles/cameras.h"

#include <string>

#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

void camermovementt::start() {
  // 2.5 units per second at the frame rate of this one frame: about 0.083 per frame at 30 fps.
  speed = 2.5f * static_cast<float>(app().time().frameTime());
}

void camermovementt::update() {
  // Sliding comes before looking: lookAt turns the local x axis, so the next frame's step runs
  // across the new line of sight and the path bends round the target.
  object().translate({speed, 0, 0}, Space::Local);
  GameObject* t = target.get();
  if (!t) {
    if (!reported_) report(*this, "target refers to no object; it only slides");
    reported_ = true;
    return;
  }
  reported_ = false;
  object().lookAt(t->position());
}

void camermovementt::describe(TypeBuilder<camermovementt>& t) {
  t.field("target", &camermovementt::target).field("speed", &camermovementt::speed);
}

// Both cameras are looked up first, so a missing one leaves the pair and check untouched. With
// check false, cam goes on, cam1 goes off and check becomes true; the next call reverses it.
void cameractive::camer() {
  GameObject* first = cam.get();
  GameObject* second = cam1.get();
  if (!first || !second) {
    report(*this, std::string(first ? "cam1" : "cam") + " refers to no object; nothing is switched");
    return;
  }
  first->setActive(!check);
  second->setActive(check);
  check = !check;
}

void cameractive::describe(TypeBuilder<cameractive>& t) {
  t.field("cam", &cameractive::cam).field("cam1", &cameractive::cam1).field("check", &cameractive::check);
  t.method("camer", &cameractive::camer);
}

void registerCameraTypes(TypeRegistry& registry) {
  registry.add<camermovementt>("camermovementt");
  registry.add<cameractive>("cameractive");
  registry.add<CamsHandler>("CamsHandler");
}

}  // namespace mr
