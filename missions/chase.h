#pragma once
// The chase levels: the player rams the level's enemy cars (tagged "enemy1" to "enemy5"); each ram
// drains the enemy's health bar by an amount that depends on the player's speed. A badly damaged
// enemy burns, an empty one stops dead, is counted and disappears 3 s later, and once the level's
// enemies are all destroyed its win object is lowered into place.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class Image;

// On a trigger volume carried by the player's car; one list of bars, fires and cars for every
// chase level of the scene.
class enemyhealth : public Component {
 public:
  std::vector<Ref<Image>> barfilling;  // 24 bars; a bar's fill amount is its enemy's health
  ObjectRef player;                    // the player's car, whose controller reports the speed
  ObjectRef winpoint;                  // carries the moveup that lowers the win object
  float carspeed = 0;
  // Fire requests of enemies 1 to 5, served on the next frame.
  bool ok = false;
  bool ok1 = false;
  bool ok2 = false;
  bool ok3 = false;
  bool ok4 = false;
  // Enemies 1 to 5 destroyed.
  bool check = false;
  bool check1 = false;
  bool check2 = false;
  bool check3 = false;
  bool check4 = false;
  std::vector<ObjectRef> fire;  // by bar index
  std::vector<ObjectRef> cars;  // the car of bar n is cars[n - 1]

  void start() override;
  // The speed read and the fire requests.
  void update() override;
  // The hit rule.
  void onTriggerEnter(GameObject& other) override;
  // Remove the destroyed car of enemy 1 ... 5.
  void wait();
  void wait1();
  void wait2();
  void wait3();
  void wait4();

  // The bar of enemy k (1..5) in `level`; -1 where the level has no such enemy.
  static int barIndex(int level, int enemy);
  // What one ram of enemy k takes off its bar at the player's speed.
  static float damage(int level, int enemy, float speed);
  // Below this the enemy burns.
  static float burnThreshold(int level, int enemy);
  // The destroyed count at which `level`'s win object comes down.
  static bool allDestroyed(int level, int destroyed);

  static void describe(TypeBuilder<enemyhealth>& t);

 private:
  float playerSpeed() const;
  void hit(int level, int enemy, int bar);
  void lowerWinObject();
  void removeCar(int enemy);
  bool speedReported_ = false;
  bool winLowered_ = false;  // the win object has come down in this level
};

void registerChaseTypes(TypeRegistry& registry);

}  // namespace mr
