/*
 * Keeps named bool values in a plain list and finds them by linear search, the first match winning
 * when a name repeats. Setting never adds a parameter: an unknown name is logged through missing()
 * and changes nothing, and reading one yields false.
 */
#include "platform/anim/animator.h"

#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

// The pointer goes into `bools` and holds only until that list changes.
AnimatorBool* Animator::find(std::string_view name) {
  for (AnimatorBool& b : bools)
    if (b.name == name) return &b;
  return nullptr;
}

// Unlike getBool(), does not log an unknown name.
bool Animator::hasBool(std::string_view name) const {
  for (const AnimatorBool& b : bools)
    if (b.name == name) return true;
  return false;
}

void Animator::missing(std::string_view name) const {
  world().log().error("Animator on \"" + object().name() + "\": no bool parameter \"" + std::string(name) +
                      "\"");
}

void Animator::setBool(std::string_view name, bool value) {
  if (AnimatorBool* b = find(name)) {
    b->value = value;
  } else {
    missing(name);
  }
}

bool Animator::getBool(std::string_view name) const {
  for (const AnimatorBool& b : bools)
    if (b.name == name) return b.value;
  missing(name);
  return false;
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("bools", &Animator::bools);
}

}  // namespace mr
