/*
 * Finds objects by name or through a reference field and logs an error when there is none. Every
 * message ends in report(); the name lookup passes through reportOnce(), whose flag the caller
 * owns, while an empty field is logged on each call.
 */
#include "scenery/scene_lookup.h"

#include "core/game_manager.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr::scenery {

int currentLevel() {
  return GameManager::Instance().i_CurrentLevel;
}

void report(const Component& c, std::string_view text) {
  c.world().log().error(c.typeName() + " on \"" + c.object().name() + "\": " + std::string(text));
}

void reportOnce(const Component& c, bool& reported, std::string_view text) {
  if (reported) return;
  reported = true;
  report(c, text);
}

GameObject* findNamed(const Component& c, std::string_view name, bool& reported, std::string_view purpose) {
  GameObject* o = c.world().find(name);
  if (o) {
    // Success rearms the flag: missing, found, missing again gives two errors.
    reported = false;
    return o;
  }
  reportOnce(c, reported,
             "no active object named \"" + std::string(name) + "\" " + std::string(purpose) + "; skipped");
  return nullptr;
}

GameObject* requireField(const Component& c, const ObjectRef& ref, std::string_view field) {
  GameObject* o = ref.get();
  if (!o) report(c, "field \"" + std::string(field) + "\" refers to no object; skipped");
  return o;
}

}  // namespace mr::scenery
