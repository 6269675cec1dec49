#pragma once
// What makes a level richer without deciding it: rings with their trail of guide arrows, time
// pickups that add seconds and come back, slow-motion zones, the jet-ski ramp stunt with its
// camera, a barrel load that shakes while its truck stands, the one-time label of level 1 and a
// walker that follows a target.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class NavAgent;

// A ring (its object tagged "point"): the first pass counts it and moves the level's arrow trail on
// by one step.
class rings_collect : public Component {
 public:
  std::vector<ObjectRef> arrows;  // the trail, 0 to 25, shared by the rings of a level
  ObjectRef sound;                // the pass sound
  bool once = false;              // passed

  void start() override;
  void onTriggerEnter(GameObject& other) override;
  // Marks the ring passed without counting it.
  void pass();
  static void describe(TypeBuilder<rings_collect>& t);

 private:
  void advanceTrail(int ringsPassed);
  void removeArrow(int index);
  GameObject& showArrow(int index);
  void advanceTo(int index);
};

// On the player's vehicle: a time pickup (tagged "timer1") adds the bonus drawn when the vehicle
// starts, and the pickup taken last comes back 20 s later.
class timerincrease : public Component {
 public:
  int a = 0;  // the bonus: 0 → 10 s, 1 → 12 s, 2 → 15 s
  int i = 0;  // the pickup taken last: 1 "t1", 2 "t2", 3 any other
  std::vector<ObjectRef> timers;
  ObjectRef sound;

  void start() override;
  void onTriggerEnter(GameObject& other) override;
  void wait();
  // The seconds a pickup adds for bonus choice `a`; 0 for a choice outside 0..2.
  static float bonusSeconds(int a);
  static void describe(TypeBuilder<timerincrease>& t);
};

// The jet ski (tagged "JET") entering slows the game to a fifth; anything leaving brings the time
// scale back 0.35 s later.
class slow_motion : public Component {
 public:
  void onTriggerEnter(GameObject& other) override;
  void onTriggerExit(GameObject& other) override;
  void RESUME_TIME();
  static void describe(TypeBuilder<slow_motion>& t);
};

// The jet-ski ramp: the stunt camera comes on, the tiles let the jet ski through while it tips up;
// once it has come down below height 30 and risen above it again the tiles are solid and the
// camera goes off a second later.
class jet_ski_stunt_1 : public Component {
 public:
  ObjectRef jetski;  // "JETSKI", found when the ramp starts
  bool b_coll_on = false;
  bool b_coll_on2 = false;

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;
  void onTriggerExit(GameObject& other) override;
  void ROTX();
  void cam_fo0();
  void RESUME_TIME();
  static void describe(TypeBuilder<jet_ski_stunt_1>& t);

 private:
  GameObject& stuntCamera();
  void setTilesPassable(bool passable);
};

// A barrel of a truck's load: while the truck stands (speed 4 or less) its particles are off and
// the barrel gives a small shake 2.3 s later; moving, the particles are on.
class BarrelEffect : public Component {
 public:
  ObjectRef truck;
  ObjectRef particels;
  ObjectRef partic;

  void update() override;
  void wait();
  static void describe(TypeBuilder<BarrelEffect>& t);

 private:
  bool reported_ = false;
};

// Pops the label "tag1" up once each time level 1 starts, and away again 7 s later.
class tagScrript : public Component {
 public:
  void update() override;
  void hidetags();
  static void describe(TypeBuilder<tagScrript>& t);

 private:
  bool reported_ = false;
};

// Walks its navigation agent towards `target`, wherever it is now.
class finding : public Component {
 public:
  ObjectRef target;
  Ref<NavAgent> agent;  // the object's own, fetched when it starts

  void start() override;
  void update() override;
  static void describe(TypeBuilder<finding>& t);
};

void registerPickupTypes(TypeRegistry& registry);

}  // namespace mr
