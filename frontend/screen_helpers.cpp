#include "frontend/screen_helpers.h"

#include "core/progress.h"
#include "platform/engine/app.h"
#include "platform/engine/world.h"

namespace mr::frontend {

bool levelLocked(App& app, int level) {
  return app.store().getFlag(AppConstants::levelLockKey(level));
}

void playCue(SoundsLocation cue) {
  if (SoundsManager* s = SoundsManager::instance().get()) s->Play_Sound(cue);
}

GameObject& named(World& world, const std::string& name, const char* owner) {
  GameObject* o = world.find(name);
  if (!o) throw MissingObject(std::string(owner) + ": no active object \"" + name + "\" in the scene");
  return *o;
}

GameObject& listEntry(const std::vector<ObjectRef>& list, std::size_t index, const char* owner,
                      const char* field) {
  if (index >= list.size())
    throw MissingObject(std::string(owner) + "." + field + " has no entry " + std::to_string(index) +
                        " (it has " + std::to_string(list.size()) + ")");
  GameObject* o = list[index].get();
  if (!o)
    throw MissingObject(std::string(owner) + "." + field + " entry " + std::to_string(index) + " is empty");
  return *o;
}

void setShown(const ObjectRef& object, bool shown, const char* owner, const char* field) {
  GameObject* o = object.get();
  if (!o) throw MissingObject(std::string(owner) + "." + field + " is not set in the scene");
  o->setActive(shown);
}

}  // namespace mr::frontend
