/*
 * Gives access to the state shared across scenes and publishes its fields by name. Numbered
 * lookups turn a level or camera number into the address of the matching reference, so callers can
 * read or replace what it holds. The registration walks the same references through member
 * pointers and builds their names from the number, which ties the array order here to the names
 * used outside.
 */
#include "core/game_manager.h"

#include <string>

#include "core/level_table.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr {

GameManager& GameManager::Instance() {
  // The instance belongs to the current App, so an App must be running before this is called.
  return App::current().shared<GameManager>();
}

// Level n sits at index n - 1, so the array must have as many entries as valid() accepts numbers.
// The result points into this object and stays usable only as long as the object does.
ObjectRef* GameManager::level(int n) {
  ObjectRef* levels[] = {&go_Level1,  &go_Level2,  &go_Level3,  &go_Level4,  &go_Level5,
                         &go_Level6,  &go_Level7,  &go_Level8,  &go_Level9,  &go_Level10,
                         &go_Level11, &go_Level12, &go_Level13, &go_Level14, &go_Level15};
  return mr::levels::valid(n) ? levels[n - 1] : nullptr;
}

// Only seven cameras exist, so a level number above 7 gives null and must not be dereferenced.
// Callers map such levels to one of the seven first.
ObjectRef* GameManager::levelCamera(int n) {
  ObjectRef* cams[] = {&go_Level1Camera, &go_Level2Camera, &go_Level3Camera, &go_Level4Camera,
                       &go_Level5Camera, &go_Level6Camera, &go_Level7Camera};
  return n >= 1 && n <= 7 ? cams[n - 1] : nullptr;
}

// The strings are the names by which the fields are found, so renaming a member does not require
// changing its string, but changing the string breaks whatever refers to it.
void GameManager::describe(TypeBuilder<GameManager>& t) {
  t.field("enemy", &GameManager::enemy)
      .field("barfilling", &GameManager::barfilling)
      .field("firsttimetag", &GameManager::firsttimetag)
      .field("showtag", &GameManager::showtag)
      .field("playername", &GameManager::playername)
      .field("rings_collected", &GameManager::rings_collected)
      .field("falling", &GameManager::falling)
      .field("FadeProcess", &GameManager::FadeProcess)
      .field("popcheck", &GameManager::popcheck)
      .field("b_IsDialogOpened", &GameManager::b_IsDialogOpened)
      .field("b_IsTimeEnable", &GameManager::b_IsTimeEnable)
      .field("b_IsGameOver", &GameManager::b_IsGameOver)
      .field("count", &GameManager::count)
      .field("check1", &GameManager::check1)
      .field("time", &GameManager::time)
      .field("pause", &GameManager::pause)
      .field("i_CurrentLevel", &GameManager::i_CurrentLevel)
      .field("i_GameMode", &GameManager::i_GameMode)
      .field("f_Munites", &GameManager::f_Munites)
      .field("f_Seconds", &GameManager::f_Seconds)
      .field("f_Miliseconds", &GameManager::f_Miliseconds)
      .field("i", &GameManager::i);
  ObjectRef GameManager::*levels[] = {
      &GameManager::go_Level1,  &GameManager::go_Level2,  &GameManager::go_Level3,  &GameManager::go_Level4,
      &GameManager::go_Level5,  &GameManager::go_Level6,  &GameManager::go_Level7,  &GameManager::go_Level8,
      &GameManager::go_Level9,  &GameManager::go_Level10, &GameManager::go_Level11, &GameManager::go_Level12,
      &GameManager::go_Level13, &GameManager::go_Level14, &GameManager::go_Level15};
  // Builds go_Level1, go_Level2 and so on, each paired with entry n - 1. Raising kCount without
  // extending the array would read past its end.
  for (int n = 1; n <= mr::levels::kCount; ++n) t.field("go_Level" + std::to_string(n), levels[n - 1]);
  t.field("go_MainCamera", &GameManager::go_MainCamera).field("go_Timer", &GameManager::go_Timer);
  ObjectRef GameManager::*cams[] = {&GameManager::go_Level1Camera, &GameManager::go_Level2Camera,
                                    &GameManager::go_Level3Camera, &GameManager::go_Level4Camera,
                                    &GameManager::go_Level5Camera, &GameManager::go_Level6Camera,
                                    &GameManager::go_Level7Camera};
  // The number goes in the middle: n = 4 gives go_Level4Camera.
  for (int n = 1; n <= 7; ++n) t.field("go_Level" + std::to_string(n) + "Camera", cams[n - 1]);
  t.field("go_Ui2DCamera", &GameManager::go_Ui2DCamera)
      .field("gamewin", &GameManager::gamewin)
      .field("gameover", &GameManager::gameover)
      .field("bus_Number", &GameManager::bus_Number)
      .field("current_Color", &GameManager::current_Color);
}

}  // namespace mr
