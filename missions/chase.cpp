/*
 * Runs the ramming fights of the chase levels: a trigger entry by a tagged enemy drains that
 * enemy's health bar by an amount that depends on level, enemy and player speed. Level and enemy
 * number give one bar index, which also picks the fire effect and, less one, the car. A low bar
 * raises a request that update turns into fire. On levels after the first, an empty bar freezes
 * the car, counts it and schedules its removal. The win object comes down once, when the count
 * fits the level.
 */
#include "missions/chase.h"

#include <string>

#include "core/game_manager.h"
#include "missions/mission_steps.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "scenery/intro_rig.h"

namespace mr {

namespace {

constexpr int kEnemies = 5;
constexpr float kFastSpeed = 40;  // above this a ram does its full damage
constexpr double kRemoveAfter = 3;

// The enemies of a level own consecutive bars, so firstBar is the sum of the enemy counts in the
// rows before it: {5, 3, 5} covers bars 5, 6 and 7.
struct Chase {
  int level;
  int enemies;
  int firstBar;
};

// The chase levels and where their enemies' bars start in the one list of bars.
constexpr Chase kChases[] = {{1, 1, 0}, {2, 2, 1},  {4, 2, 3},   {5, 3, 5},
                             {7, 3, 8}, {8, 4, 11}, {10, 4, 15}, {12, 5, 19}};

// Per enemy: its fire request, its destroyed flag and the delayed call that removes its car.
constexpr bool enemyhealth::*kFireRequest[kEnemies] = {&enemyhealth::ok, &enemyhealth::ok1, &enemyhealth::ok2,
                                                       &enemyhealth::ok3, &enemyhealth::ok4};
constexpr bool enemyhealth::*kDestroyed[kEnemies] = {&enemyhealth::check, &enemyhealth::check1,
                                                     &enemyhealth::check2, &enemyhealth::check3,
                                                     &enemyhealth::check4};
constexpr const char* kRemoval[kEnemies] = {"wait", "wait1", "wait2", "wait3", "wait4"};

// 1..5 for "enemy1" to "enemy5", 0 for anything else.
int enemyOf(const GameObject& other) {
  for (int k = 1; k <= kEnemies; ++k)
    if (other.compareTag("enemy" + std::to_string(k))) return k;
  return 0;
}

// The index is checked first because the vector's own [] checks nothing; an empty reference
// throws, so callers need no null test.
Image& barAt(const std::vector<Ref<Image>>& bars, int index) {
  requireIndex(bars.size(), index, "enemyhealth", "barfilling");
  Image* image = bars[static_cast<std::size_t>(index)].get();
  if (!image) throw MissingObject("enemyhealth.barfilling[" + std::to_string(index) + "] refers to no image");
  return *image;
}

}  // namespace

// Enemy 3 of level 5 gets 5 + 3 - 1 = 7. A level outside the table, or an enemy beyond its count,
// gives -1, which callers test before indexing.
int enemyhealth::barIndex(int level, int enemy) {
  for (const Chase& c : kChases)
    if (c.level == level) return enemy >= 1 && enemy <= c.enemies ? c.firstBar + enemy - 1 : -1;
  return -1;
}

// The special cases must come before the general rule in the last line. From a fill of 1, four
// hits of 0.25 empty a bar, while three of 0.333 leave about 0.001 and a fourth is needed.
float enemyhealth::damage(int level, int enemy, float speed) {
  const bool fast = speed > kFastSpeed;
  if (level == 4 && enemy == 1 && fast) return 0.33f;
  if (level == 10) return 0.333f;
  if (level == 12) {
    if (enemy == 4) return fast ? 0.25f : 0.333f;
    return fast ? 0.5f : 0.333f;
  }
  return fast ? 0.333f : 0.25f;
}

// The caller tests for strictly less than this. After three hits of 0.25 a full bar stands at
// 0.25: that lights a fire at threshold 0.3 but not yet at 0.25.
float enemyhealth::burnThreshold(int level, int enemy) {
  return enemy >= 3 || level == 2 ? 0.3f : 0.25f;
}

// The count must match exactly, so it has to start from zero on each level.
bool enemyhealth::allDestroyed(int level, int destroyed) {
  return (destroyed == 2 && level <= 4) || (destroyed == 3 && level >= 5 && level <= 7) ||
         (destroyed == 4 && level >= 8 && level <= 10) || (destroyed == 5 && level == 12);
}

void enemyhealth::start() {
  for (int k = 0; k < kEnemies; ++k) this->*kFireRequest[k] = this->*kDestroyed[k] = false;
  winLowered_ = false;
}

float enemyhealth::playerSpeed() const {
  GameObject& car = requireField(player, typeName(), "player");
  return requireComponent<CarController>(car, "CarController", {.field = "enemyhealth.player"}).speed();
}

void enemyhealth::update() {
  GameObject* car = player.get();
  if (!car || !car->getComponent<CarController>()) {
    reportOnce(*this, speedReported_, "field \"player\" is no car with a CarController; speed not read");
  } else {
    // Cleared once the car is back, so that losing it again is reported again.
    speedReported_ = false;
    carspeed = playerSpeed();
  }
  const int level = GameManager::Instance().i_CurrentLevel;
  for (int k = 1; k <= kEnemies; ++k) {
    bool& request = this->*kFireRequest[k - 1];
    const int bar = barIndex(level, k);
    // A request of an enemy this level does not have waits.
    if (!request || bar < 0) continue;
    requireEntry(fire, bar, typeName(), "fire").setActive(true);
    request = false;
  }
}

void enemyhealth::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  const int level = gm.i_CurrentLevel;
  if (const int k = enemyOf(other)) {
    const int bar = barIndex(level, k);
    if (bar >= 0) hit(level, k, bar);
  }
  // Whatever entered: with the level's enemies all destroyed the win object comes down.
  if (allDestroyed(level, gm.enemy)) lowerWinObject();
}

void enemyhealth::hit(int level, int enemy, int bar) {
  // Read afresh, since the value update stored may be older than this contact.
  carspeed = playerSpeed();
  Image& health = barAt(barfilling, bar);
  health.setFillAmount(health.fillAmount() - damage(level, enemy, carspeed));

  // Returning here also keeps bar 0 away from the cars list, where bar - 1 would be -1.
  if (level == 1) {
    // The one enemy of level 1 is never counted: an empty bar lowers the win object itself.
    if (health.fillAmount() < 0.3f) ok = true;
    if (health.fillAmount() <= 0) lowerWinObject();
    return;
  }
  bool& destroyed = this->*kDestroyed[enemy - 1];
  // The flag lets a car count once only, though it can still be rammed until its removal.
  if (health.fillAmount() <= 0 && !destroyed) {
    requireComponent<RigidBody>(requireEntry(cars, bar - 1, typeName(), "cars"), "rigid body")
        .setKinematic(true);
    destroyed = true;
    GameManager::Instance().enemy += 1;
    callLater(kRemoval[enemy - 1], kRemoveAfter);
  }
  if (health.fillAmount() < burnThreshold(level, enemy)) this->*kFireRequest[enemy - 1] = true;
}

void enemyhealth::lowerWinObject() {
  // Once per level: again later, it would bring the win camera back and hide the pause button.
  if (winLowered_) return;
  winLowered_ = true;
  GameObject& win = requireField(winpoint, typeName(), "winpoint");
  requireComponent<moveup>(win, "moveup", {.field = "enemyhealth.winpoint"}).Down();
}

// The bar is worked out again from the level current when the delayed call arrives, not the one at
// the time of the hit.
void enemyhealth::removeCar(int enemy) {
  const int bar = barIndex(GameManager::Instance().i_CurrentLevel, enemy);
  if (bar < 0) return;
  requireEntry(cars, bar - 1, typeName(), "cars").setActive(false);
}

// callLater takes a method name and no argument, so each enemy has its own method; the names run
// one behind the enemy numbers.
void enemyhealth::wait() {
  removeCar(1);
}
void enemyhealth::wait1() {
  removeCar(2);
}
void enemyhealth::wait2() {
  removeCar(3);
}
void enemyhealth::wait3() {
  removeCar(4);
}
void enemyhealth::wait4() {
  removeCar(5);
}

// The names of the wait methods must stay equal to the strings in kRemoval. The ok and check flags
// are exposed too, but start clears them, so a value set before it does not last.
void enemyhealth::describe(TypeBuilder<enemyhealth>& t) {
  t.field("barfilling", &enemyhealth::barfilling)
      .field("player", &enemyhealth::player)
      .field("winpoint", &enemyhealth::winpoint)
      .field("carspeed", &enemyhealth::carspeed)
      .field("ok", &enemyhealth::ok)
      .field("ok1", &enemyhealth::ok1)
      .field("ok2", &enemyhealth::ok2)
      .field("ok3", &enemyhealth::ok3)
      .field("ok4", &enemyhealth::ok4)
      .field("check", &enemyhealth::check)
      .field("check1", &enemyhealth::check1)
      .field("check2", &enemyhealth::check2)
      .field("check3", &enemyhealth::check3)
      .field("check4", &enemyhealth::check4)
      .field("fire", &enemyhealth::fire)
      .field("cars", &enemyhealth::cars)
      .method("wait", &enemyhealth::wait)
      .method("wait1", &enemyhealth::wait1)
      .method("wait2", &enemyhealth::wait2)
      .method("wait3", &enemyhealth::wait3)
      .method("wait4", &enemyhealth::wait4);
}

void registerChaseTypes(TypeRegistry& registry) {
  registry.add<enemyhealth>("enemyhealth");
}

}  // namespace mr
