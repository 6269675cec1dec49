/*
 * Turns a name, a stored handle or a list index into a live object, or says in words what was
 * missing. The require functions throw MissingObject with the owner and field in its text; the
 * others log through the component's world and return null. The flag that keeps a message from
 * repeating belongs to the caller, and findOrReport clears it on success.
 */
#include "platform/engine/scene_objects.h"

#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

GameObject& requireObject(const World& world, std::string_view name) {
  GameObject* o = world.find(name);
  if (!o) throw MissingObject("no active object named \"" + std::string(name) + "\"");
  return *o;
}

GameObject& requireField(const ObjectRef& ref, std::string_view owner, std::string_view field) {
  GameObject* o = ref.get();
  if (!o) throw MissingObject(std::string(owner) + "." + std::string(field) + " refers to no object");
  return *o;
}

void requireIndex(std::size_t size, long long index, std::string_view owner, std::string_view field) {
  // Compared as signed numbers, so -1 is caught as negative instead of turning into a huge
  // unsigned index. With size 3, indexes 0 to 2 pass.
  if (index < 0 || index >= static_cast<long long>(size))
    throw MissingObject(std::string(owner) + "." + std::string(field) + " has no element " +
                        std::to_string(index) + " (it has " + std::to_string(size) + ")");
}

GameObject& requireEntry(const std::vector<ObjectRef>& list, long long index, std::string_view owner,
                         std::string_view field) {
  const std::string where = std::string(owner) + "." + std::string(field);
  if (index < 0 || index >= static_cast<long long>(list.size()))
    throw MissingObject(where + " has no entry " + std::to_string(index) + " (it has " +
                        std::to_string(list.size()) + ")");
  // The range test has to come first, since operator[] does not check its index.
  GameObject* o = list[static_cast<std::size_t>(index)].get();
  if (!o) throw MissingObject(where + "[" + std::to_string(index) + "] refers to no object");
  return *o;
}

void throwNoComponent(const GameObject& object, std::string_view what, const ComponentOf& of) {
  std::string text(of.field);
  // Without a field the message starts at the quoted name, with no leading space: "Truck" has no
  // rigid body.
  if (!text.empty()) text += ' ';
  const std::string quoted = "\"" + object.name() + "\"";
  text += of.bracketed ? "(" + quoted + ")" : quoted;
  text += ' ';
  text += of.verb;
  text += ' ';
  text += what;
  throw MissingObject(text);
}

void report(const Component& c, std::string_view text) {
  c.world().log().error(c.typeName() + " on \"" + c.object().name() + "\": " + std::string(text));
}

void reportOnce(const Component& c, bool& reported, std::string_view text) {
  if (reported) return;
  reported = true;
  report(c, text);
}

GameObject* findOrReport(const Component& c, std::string_view name, bool& reported,
                         std::string_view purpose) {
  GameObject* o = c.world().find(name);
  if (o) {
    // Clearing the flag lets a later disappearance be logged again. Each lookup needs its own
    // flag: if two shared one, a success of the first would make the second log every frame.
    reported = false;
    return o;
  }
  reportOnce(c, reported,
             "no active object named \"" + std::string(name) + "\" " + std::string(purpose) + "; skipped");
  return nullptr;
}

GameObject* fieldOrReport(const Component& c, const ObjectRef& ref, std::string_view field) {
  GameObject* o = ref.get();
  if (!o) report(c, "field \"" + std::string(field) + "\" refers to no object; skipped");
  return o;
}

}  // namespace mr
