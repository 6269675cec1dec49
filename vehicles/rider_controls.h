#pragma once
// The ice-cream tricycle's hold buttons, and the visible motion of a bicycle's crank, pedal plates
// and wheels.
#include "platform/engine/registry.h"

namespace mr {

class RigidBody;
class Animation;
class LoopRotate_X;

// The tricycle: forward moves the object "ice cram cycle" along its own forward axis (a body on the
// ground rides at that speed); the turn buttons turn this component's own object a fixed step
// every frame and spin the wheels "Plane033" and "Plane034". It acts only while its buttons are
// held.
class CapsuleManController1 : public Component {
 public:
  // This object's own parts, fetched when it starts (kept for the scene, not used further).
  ObjectRef myTransform;
  Ref<RigidBody> myRigidbody;
  Ref<Animation> m_Animation;
  float speed = 200;   // wheel spin, degrees per second
  bool move1 = false;  // forward held
  bool stop1 = false;
  bool left1 = false;
  bool right1 = false;
  float speed1 = 0.1f;  // forward speed, units per second

  void movedown() { move1 = true; }
  void moveup() { move1 = false; }
  void leftdown() { left1 = true; }
  void leftup() { left1 = false; }
  void rightdown() { right1 = true; }
  void rightup() { right1 = false; }
  void stop() { stop1 = true; }
  // The farmer's wave: 5 s after it starts, "Farmer Animation" plays "Take 001"; it ends 8 s later.
  Sequence DialogTimer();

  void start() override;
  void update() override;
  void physicsStep() override;
  static void describe(TypeBuilder<CapsuleManController1>& t);

 private:
  void spinWheels(float dt);
  bool reportedCycle_ = false;
  bool reportedWheel_[2] = {false, false};
  bool reportedClip_ = false;
  bool reportedFarmer_ = false;
};

// Marks an object; it does nothing.
class CapsuleManController : public Component {};

// A bicycle's crank: spins `pedal` by the speed of the bicycle's Motorbike on this object.
class bicycle_p_control : public Component {
 public:
  ObjectRef pedal;  // the crank

  void start() override;
  void update() override;
  static void describe(TypeBuilder<bicycle_p_control>& t);

 private:
  Ref<LoopRotate_X> crank_;
  bool reported_ = false;
};

// A pedal plate kept level: every fifth frame it is set back to a fixed roll.
class pedal_straight : public Component {
 public:
  int i = 0;  // frames counted
  void update() override;
  static void describe(TypeBuilder<pedal_straight>& t);
};

// A wheel turning about its own x axis at 180 degrees per second.
class TyreRotation : public Component {
 public:
  void update() override;
};

void registerRiderControlTypes(TypeRegistry& registry);

}  // namespace mr
