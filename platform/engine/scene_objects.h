#pragma once
// How game code reaches the scene objects it needs. Two policies, one for each kind of code:
//
// Throw (require...): for code that runs on an event (start, a press, a contact, a result). A
// missing object is a scene-authoring fault: MissingObject names what is missing and who wanted
// it; World::guarded, around every call into game code, logs it with the class and the hook, and
// the rest of that call is skipped.
//
//   requireObject(world(), "GamePlay").setActive(false);
//   requireField(PolicyPanel, "MainMenu", "PolicyPanel").setActive(true);
//
// Log once and skip (...OrReport, reportOnce): for per-frame code (update, physicsStep), which
// would otherwise fill the log every frame. A missing object is logged once, naming the
// component, until it turns up again; the caller skips its work while the result is null.
//
//   if (GameObject* wheel = findOrReport(*this, "wheel", reportedWheel_, "to spin")) ...
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace mr {

class World;

// ---- throw ----

// The first active object of that name.
GameObject& requireObject(const World& world, std::string_view name);
// The object a reference field refers to; `owner` is the class ("MainMenu") and `field` its field.
GameObject& requireField(const ObjectRef& ref, std::string_view owner, std::string_view field);
// A list field's length must reach `index`, whose entry may be empty: for lists whose entries may
// go (an arrow removed) or hold other handles than objects.
void requireIndex(std::size_t size, long long index, std::string_view owner, std::string_view field);
// Entry `index` of a list field, which must refer to a live object.
GameObject& requireEntry(const std::vector<ObjectRef>& list, long long index, std::string_view owner,
                         std::string_view field);
// How the message for a missing component names the object: `field` (where the object came from:
// "GameWin.man", "health bar") stands before its quoted name, which is in brackets when
// `bracketed`; `verb` joins it to what is missing.
//
//   requireComponent<Image>(o, "Image", {.field = "GameWin.fadeImg", .bracketed = true})
//     -> GameWin.fadeImg ("Fade") has no Image
struct ComponentOf {
  std::string_view field = {};
  bool bracketed = false;
  std::string_view verb = "has no";
};
[[noreturn]] void throwNoComponent(const GameObject& object, std::string_view what,
                                   const ComponentOf& of = {});
// The object's component of type T; `what` names it for the message ("rigid body"):
// "Truck" has no rigid body.
template <class T>
T& requireComponent(const GameObject& object, std::string_view what, const ComponentOf& of = {}) {
  T* c = object.getComponent<T>();
  if (!c) throwNoComponent(object, what, of);
  return *c;
}

// ---- log once and skip ----

// Writes "<Type> on "<object>": <text>" to the log as an error.
void report(const Component& c, std::string_view text);
// The same, once until `reported` is cleared again.
void reportOnce(const Component& c, bool& reported, std::string_view text);
// The first active object of that name; a missing one is reported once (until it turns up again),
// saying what it was wanted for.
GameObject* findOrReport(const Component& c, std::string_view name, bool& reported, std::string_view purpose);
// The object behind a reference field of `c`, or null with an error naming the field. Reports at
// each call: for code that runs once or on an event and carries on without the object.
GameObject* fieldOrReport(const Component& c, const ObjectRef& ref, std::string_view field);

}  // namespace mr
