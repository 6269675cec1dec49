/*
 * Reads and writes the lock state in the app's store and turns it into what a scene offers. The
 * level locks are flags written once, on the first start; the item and world locks are ints where
 * 1 means locked and 0 open. The loader works from a stored number instead, and switches on one
 * scene object by it.
 */
#include "core/progress.h"

#include "core/game_manager.h"
#include "core/level_table.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr {

std::string AppConstants::levelLockKey(int n) {
  return "LEVEL_" + std::to_string(n) + "_LOCKED";
}

// The flag turns true once the locks are written, so later starts return here and leave unlocked
// levels as they are.
void LockInApps::start() {
  Store& store = app().store();
  if (store.getFlag(AppConstants::IS_FIRST_TIME, false)) return;
  store.setFlag(AppConstants::IS_FIRST_TIME, true);
  store.setFlag(AppConstants::CHECK_LEVEL_LOCKED[0], false);
  // Level n sits at index n - 1, so this locks indexes 1 to 9, levels 2 to 10; the bonus levels
  // get no key here.
  for (int n = 2; n <= levels::kStoryCount; ++n)
    store.setFlag(AppConstants::CHECK_LEVEL_LOCKED[static_cast<std::size_t>(n - 1)], true);
}

// Nothing here checks for an earlier run: each call locks items 2 to 5 and the second world again.
void prefs1::setFIRST() {
  Store& store = app().store();
  store.setInt(JETSKI1, 0);
  for (const char* key : {JETSKI2, JETSKI3, JETSKI4, JETSKI5}) store.setInt(key, 1);
  store.setInt(WORLD2, 1);
}

// Items count from 1: item 1 gives JETS[0], while 0 or a number past the list logs the calling
// method's name and gives null, which callers must test. The pointer leads into JETS, so it must
// not outlive a change to that list.
const std::string* prefs1::itemKey(int i, const char* what) {
  if (i < 1 || i > static_cast<int>(JETS.size())) {
    app().log().error(std::string("prefs1.") + what + ": item " + std::to_string(i) + " is not one of 1 to " +
                      std::to_string(JETS.size()));
    return nullptr;
  }
  return &JETS[static_cast<std::size_t>(i - 1)];
}

bool prefs1::check_jetski_locked(int i) {
  const std::string* key = itemKey(i, "check_jetski_locked");
  return key && app().store().getInt(*key) == 1;
}

bool prefs1::check_world2() {
  return app().store().getInt(WORLD2) == 1;
}

void prefs1::unlock_jetski(int i) {
  if (const std::string* key = itemKey(i, "unlock_jetski")) app().store().setInt(*key, 0);
}

void prefs1::unlock_WORLD2() {
  app().store().setInt(WORLD2, 0);
}

void prefs1::describe(TypeBuilder<prefs1>& t) {
  t.field("JETS", &prefs1::JETS)
      .method("setFIRST", &prefs1::setFIRST)
      .method("check_jetski_locked", &prefs1::check_jetski_locked)
      .method("check_world2", &prefs1::check_world2)
      .method("unlock_jetski", &prefs1::unlock_jetski)
      .method("unlock_WORLD2", &prefs1::unlock_WORLD2);
}

// Everything goes off first, so at most one object ends up on. The stored number is an index from
// 0: with ten objects 0 to 9 are accepted, and 10 leaves all off with a warning.
void LevelLoader::start() {
  for (ObjectRef& o : Levels)
    if (o) o->setActive(false);
  int id = app().store().getInt("LevelID");
  if (id < 0 || id >= static_cast<int>(Levels.size())) {
    app().log().warning("LevelLoader: stored LevelID " + std::to_string(id) + " names none of the " +
                        std::to_string(Levels.size()) + " objects; all stay off");
    return;
  }
  Levels[static_cast<std::size_t>(id)]->setActive(true);
}

void LevelLoader::describe(TypeBuilder<LevelLoader>& t) {
  t.field("Levels", &LevelLoader::Levels);
}

void registerProgressTypes(TypeRegistry& registry) {
  registry.addShared<GameManager>("GameManager", &GameManager::Instance);
  registry.add<LockInApps>("LockInApps");
  registry.add<prefs1>("prefs1");
  registry.add<LevelLoader>("LevelLoader");
}

}  // namespace mr
