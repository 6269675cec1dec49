#pragma once
// The dangers of a level. Some end it as a failure (a hurdle, a forbidden surface, traffic, losing
// all health, an attacker), others only push, spin or drop the player's vehicle (push zones, slow
// motion, heading snaps, spin pads, a collapsing bridge). Each reacts to the tag of what it
// touches; a failure is always shown by the gameplay controller.
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

// Hurdles ("Hadler", solid) and forbidden surfaces ("road", trigger volumes), on the player's
// vehicle or rider.
class gameover : public Component {
 public:
  void onCollisionEnter(const Collision& contact) override;
  void onTriggerEnter(GameObject& other) override;
  static void describe(TypeBuilder<gameover>& t);
};

// Traffic ("TrafficCar"): always asks for the game-over dialog, whatever else holds.
class gameoverTrigger : public Component {
 public:
  void onCollisionEnter(const Collision& contact) override;
  static void describe(TypeBuilder<gameoverTrigger>& t);
};

// Ramming an AI car costs health, more the faster that car goes. On a trigger volume the player's
// car ("myCar") can enter, normally the AI car's own. Every PlayerHealth of a level draws on the
// one GameManager.barfilling.
class PlayerHealth : public Component {
 public:
  ObjectRef bar;    // the health bar, a clipped sprite
  ObjectRef aicar;  // the AI car: a CarController and an AiDriver
  float carspeed = 0;

  // The AI driver runs only while its car moves.
  void update() override;
  void onTriggerEnter(GameObject& other) override;
  // The health a ram at `aiSpeed` costs in `level` (negative).
  static float ramDamage(int level, float aiSpeed);
  static void describe(TypeBuilder<PlayerHealth>& t);
};

// An attacker walking at its target; catching the player's car stops it and ends the level 1 s
// later.
class attack : public Component {
 public:
  ObjectRef Target;
  float speed = 3;
  bool check = false;  // the attack has happened

  void start() override;
  void physicsStep() override;
  void onCollisionEnter(const Collision& contact) override;
  void wait();
  static void describe(TypeBuilder<attack>& t);
};

// The player's own health bar: four hits and the level is over.
class damager : public Component {
 public:
  ObjectRef bar;                 // the health bar, a clipped sprite
  ObjectRef man;                 // the rider figure
  ObjectRef fire;                // a fire effect, inactive at first
  ObjectRef bar1;                // a HUD object
  ObjectRef line, line1, line2;  // lowered after a jump
  float barprogress = 1;
  bool fir = false;   // show the fire on the next frame
  bool jump = false;  // a jump has just begun
  std::vector<ObjectRef> controls;

  void onCollisionEnter(const Collision& contact) override;
  void onTriggerEnter(GameObject& other) override;
  void update() override;
  void wait();
  void wait1();
  void hidecontrols();
  static void describe(TypeBuilder<damager>& t);

 private:
  void hit();
};

// Push zones and slow motion, on the player's vehicle.
class force : public Component {
 public:
  void onCollisionEnter(const Collision& contact) override;
  void onTriggerEnter(GameObject& other) override;
  // Back to normal speed after a slow zone.
  void wait();
  // Whether a world heading (0 to 360 degrees) runs along one of the four axes, within 10 degrees.
  static bool alongAnAxis(float heading);
  static void describe(TypeBuilder<force>& t);
};

// Snaps its object's heading while it touches something tagged "move" or "win".
class collisionmove : public Component {
 public:
  void onCollisionStay(const Collision& contact) override;
  static void describe(TypeBuilder<collisionmove>& t);
};

// Spin pads: landing on something tagged "jump" spins the body about its vertical axis.
class newhadel : public Component {
 public:
  void onCollisionEnter(const Collision& contact) override;
  static void describe(TypeBuilder<newhadel>& t);
};

// A bridge whose planks drop one after the other once the player's car is on it.
class Bridg : public Component {
 public:
  ObjectRef waring;                   // a warning sign
  std::vector<ObjectRef> BrigdePart;  // the planks: a rigid body and a box collider each

  void start() override;
  void onTriggerEnter(GameObject& other) override;
  Sequence DestroyBridge();
  void wait();
  static void describe(TypeBuilder<Bridg>& t);
};

void registerHazardTypes(TypeRegistry& registry);

}  // namespace mr
