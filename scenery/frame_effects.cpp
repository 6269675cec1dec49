/*
 * Drives small scenery effects from the component callbacks start() and update() and from a
 * one-second timer. The spins add a step scaled by the frame's time, while the scrolling textures
 * work out their offset afresh from the total time, so neither depends on the frame rate. The
 * random materials are picked in start(), and the repeating ones re-arm the timer from change(),
 * so one run that skips callLater ends the cycle. The describe() functions name the fields and
 * methods, and registerFrameEffectTypes() enters the classes in the registry.
 */
#include "scenery/frame_effects.h"

#include <string>

#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/ui/graphics.h"

namespace mr {

namespace {

// One entry of `choices`, each equally likely.
const Material& pick(Component& c, const std::vector<Material>& choices) {
  // The array must not be empty, as there would be no element to refer to; callers check that
  // first. The result refers into `choices`, so it lasts only as long as that array is left
  // unchanged.
  return choices[static_cast<std::size_t>(c.app().random().range(0, static_cast<int>(choices.size())))];
}

bool hasChoices(const Component& c, const std::vector<Material>& choices) {
  if (!choices.empty()) return true;
  report(c, "array holds no material to choose from; nothing changes");
  return false;
}

}  // namespace

// ---------------------------------------------------------------- spins

void Rotator::start() {
  if (target.isEmptyHandle()) target = object().ref();
}

void Rotator::update() {
  // With dir (0, 0, 1) and speed 100, a frame of 0.02 s turns the target by 2 degrees about z. The
  // length of dir scales the speed too. The handle is resolved every frame, and nothing turns when
  // it yields null.
  if (GameObject* t = target.get()) t->rotate(dir * (speed * static_cast<float>(app().time().frameTime())));
}

void Rotator::describe(TypeBuilder<Rotator>& t) {
  t.field("target", &Rotator::target).field("dir", &Rotator::dir).field("speed", &Rotator::speed);
}

void RotateScript::update() {
  object().rotate({0, 0, 180 * static_cast<float>(app().time().frameTime())});
}

void StopRotation::update() {
  object().rotate({0, 180 * static_cast<float>(app().time().frameTime()), 0});
}

// ---------------------------------------------------------------- scrolling textures

void Parallax::update() {
  // Set from the total time rather than added to: start 0 and speed 0.5 give 1.5 after 3 seconds.
  // A value written to offset.x from elsewhere is therefore lost at the next update, while
  // offset.y is passed on as it stands.
  offset.x = start + static_cast<float>(app().time().time()) * speed;
  auto* image = object().getComponent<Image>();
  if (!image) {
    reportOnce(*this, reported_, "the object has no Image whose texture could scroll");
    return;
  }
  image->material.mainTextureOffset = offset;
}

void Parallax::describe(TypeBuilder<Parallax>& t) {
  t.field("speed", &Parallax::speed).field("start", &Parallax::start).field("offset", &Parallax::offset);
}

void repeattex::start() {
  if (!rend) rend = Ref<Renderer>(object().getComponent<Renderer>());
}

void repeattex::update() {
  // Worked out before the renderer is checked, so a renderer switched on again continues at the
  // current place, not where it stopped. The sign flips on use: scrollSpeed 0.2 after 10 seconds
  // gives offset 2 and a texture offset of -2 along v.
  offset = static_cast<float>(app().time().time()) * scrollSpeed;
  Renderer* r = rend.get();
  if (!r) {
    reportOnce(*this, reported_, "no renderer whose texture could scroll");
    return;
  }
  if (r->enabled()) r->material().setTextureOffset("_MainTex", {0, -offset});
}

void repeattex::describe(TypeBuilder<repeattex>& t) {
  t.field("scrollSpeed", &repeattex::scrollSpeed)
      .field("offset", &repeattex::offset)
      .field("rend", &repeattex::rend);
}

// ---------------------------------------------------------------- random materials

void randomize_by_num::start() {
  size = static_cast<int>(array.size());
  // Leaving here also leaves the timer unset, so an array filled later starts no changes.
  if (!hasChoices(*this, array)) return;
  replaceSlot(pick(*this, array));
  callLater("change", 1);
}

void randomize_by_num::change() {
  if (array.empty()) return;
  const Material& m = pick(*this, array);
  // Armed whether or not replaceSlot() succeeds, so a missing renderer or a bad slot is tried
  // again a second later. The text is the name describe() gives the method.
  callLater("change", 1);
  replaceSlot(m);
}

// Copies the renderer's whole list, swaps one entry and hands the list back, so the other slots
// keep their materials. `m` must not refer into `mats`, which is overwritten before `m` is read.
// With two materials, `no` may be 0 or 1; 2 is reported and nothing is set.
void randomize_by_num::replaceSlot(const Material& m) {
  auto* r = object().getComponent<Renderer>();
  if (!r) {
    report(*this, "the object has no renderer");
    return;
  }
  mats = r->materials();
  if (no < 0 || static_cast<std::size_t>(no) >= mats.size()) {
    report(*this, "no " + std::to_string(no) + " is not a material slot of its renderer (it has " +
                      std::to_string(mats.size()) + ")");
    return;
  }
  mats[static_cast<std::size_t>(no)] = m;
  r->setMaterials(mats);
}

void randomize_by_num::describe(TypeBuilder<randomize_by_num>& t) {
  t.field("array", &randomize_by_num::array)
      .field("no", &randomize_by_num::no)
      .field("size", &randomize_by_num::size)
      .field("mats", &randomize_by_num::mats)
      .method("change", &randomize_by_num::change);
}

namespace {
// Expects `choices` to be non-empty, since pick() does not check.
void applyToSkin(Component& c, const std::vector<Material>& choices) {
  auto* skin = c.object().getComponent<SkinnedMeshRenderer>();
  if (!skin) {
    report(c, "the object has no SkinnedMeshRenderer");
    return;
  }
  skin->setMaterial(pick(c, choices));
}
}  // namespace

void randomize_color::start() {
  if (hasChoices(*this, array)) applyToSkin(*this, array);
}

void randomize_color::describe(TypeBuilder<randomize_color>& t) {
  t.field("array", &randomize_color::array);
}

void randomize_color_everysec::start() {
  size = static_cast<int>(array.size());
  if (!hasChoices(*this, array)) return;
  applyToSkin(*this, array);
  callLater("change", 1);
}

void randomize_color_everysec::change() {
  // Checked again because the array is a public field that can be emptied after start(); returning
  // here ends the cycle.
  if (array.empty()) return;
  applyToSkin(*this, array);
  callLater("change", 1);
}

void randomize_color_everysec::describe(TypeBuilder<randomize_color_everysec>& t) {
  t.field("array", &randomize_color_everysec::array)
      .field("size", &randomize_color_everysec::size)
      .method("change", &randomize_color_everysec::change);
}

// ---------------------------------------------------------------- animator reset

void Testscript::start() {
  if (!anim) anim = Ref<Animator>(object().getComponent<Animator>());
  // Tested a second time because the fallback lookup above may have found nothing either.
  if (!anim) {
    report(*this, "the object has no Animator whose \"Runing\" could be cleared");
    return;
  }
  anim->setBool("Runing", false);
}

void Testscript::describe(TypeBuilder<Testscript>& t) {
  t.field("anim", &Testscript::anim).method("animation", &Testscript::animation);
}

void registerFrameEffectTypes(TypeRegistry& registry) {
  registry.add<Rotator>("Rotator");
  registry.add<RotateScript>("RotateScript");
  registry.add<StopRotation>("StopRotation");
  registry.add<Parallax>("Parallax");
  registry.add<repeattex>("repeattex");
  registry.add<randomize_by_num>("randomize_by_num");
  registry.add<randomize_color>("randomize_color");
  registry.add<randomize_color_everysec>("randomize_color_everysec");
  registry.add<Testscript>("Testscript");
}

}  // namespace mr
