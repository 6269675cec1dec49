#pragma once
// The vehicle facility (cars on a raycast vehicle, their on-screen pedals, the AI driver and the
// chase camera) and the motorbike facility (an upright-stabilised bike body).
//
// A car is an object with a dynamic RigidBody, a solid collider for its chassis and a
// CarController. Its inputs are its throttle, brake, steer and handbrake fields (written by the
// AI driver, a script or the keyboard); the player's car also reads the on-screen pedals and, by
// its steering-wheel mode, the on-screen wheel or the left / right buttons, each an object the
// scene gives it. Speeds are in km/h.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/math/math.h"
#include "platform/ui/controls.h"

namespace mr {

template <class T>
class TypeBuilder;
class World;
struct CarRig;

class CarController : public Component {
 public:
  static void describe(TypeBuilder<CarController>& t);

  // ---- inputs ----
  float throttle = 0;      // 0 .. 1
  float brake = 0;         // 0 .. 1; reverses once the car stands
  float steer = 0;         // -1 full left .. +1 full right
  bool handbrake = false;  // locks the rear wheels
  float maxSpeed = 120;    // km/h; the engine gives nothing above it
  float maxReverseSpeed = 30;
  bool steeringWheel = false;  // steer from the on-screen wheel; clear: from the left / right buttons
  bool isPlayer = false;       // the player's car (otherwise the first car not driven by an AI)
  // A boat: no wheels; the engine pushes it through the water it floats on (a Buoyancy on its
  // object), the steering turns it like a rudder, the brake reverses it.
  bool boat = false;
  float turnRate = 30;  // boats: degrees per second at full steering, from 10 km/h up

  // ---- the on-screen controls the player's car reads (each may be left empty) ----
  ObjectRef gasPedal, brakePedal, handbrakePedal;  // PedalButtons
  ObjectRef steerLeftButton, steerRightButton;     // PedalButtons of the button steering
  ObjectRef steeringWheelControl;                  // the SteeringWheel of the wheel steering
  // The two control sets: the player's car shows the wheel's while steeringWheel is set and the
  // buttons' while it is clear (by switching the objects on and off).
  ObjectRef wheelControls, buttonControls;

  // ---- engine and chassis ----
  float motorForce = 4000;      // newtons at full throttle
  float brakeForce = 2500;      // newtons per wheel at full brake
  float handbrakeForce = 6000;  // newtons per rear wheel: enough to lock them
  // Metres per second lost each second with both pedals released: the tyres' rolling resistance and
  // the engine's braking together (from 50 km/h a released van stops in about eight seconds).
  float coastDeceleration = 1.75f;
  float maxSteerAngle = 35;  // degrees
  float steerSpeed = 4;      // full lock per second, as a multiple of maxSteerAngle
  // How fast the tyres take out a turn the front wheels no longer ask for (per second): the body
  // stops turning when the wheels straighten instead of swinging on. 0: not at all.
  float yawGrip = 10;
  float wheelRadius = 0.4f;
  float suspensionRest = 0.35f;
  float suspensionStiffness = 30;  // per kilogram of the car: sag at rest is g / (4 x this)
  float suspensionDamping = 2.3f;
  float suspensionCompression = 4.4f;
  float frictionSlip = 2.5f;
  float rollInfluence = 0.1f;

  // Where the wheels sit, in the car's own space. Left unset, they come from the chassis: the
  // bottom corners of its collider box, each wheel's centre at the box's bottom face once the
  // suspension has sagged under the car's weight. A scene that sets one of these sets only that one.
  struct WheelLayout {
    float halfTrack = 0;  // wheel distance from the centre line
    float frontAxle = 0;  // along the car's forward axis
    float rearAxle = 0;
    float axleHeight = 0;  // where the suspension meets the body
  };
  float halfTrack() const { return layout_.halfTrack; }
  void setHalfTrack(float v);
  float frontAxle() const { return layout_.frontAxle; }
  void setFrontAxle(float v);
  float rearAxle() const { return layout_.rearAxle; }
  void setRearAxle(float v);
  float axleHeight() const { return layout_.axleHeight; }
  void setAxleHeight(float v);
  // The layout the car drives on: the set fields, the rest from the chassis. Empty with `error`
  // filled when the car cannot drive (no body, no collider, no mass, wheels that cannot reach below
  // the body).
  std::optional<WheelLayout> wheelLayout(std::string& error) const;
  // How far the car's origin stands above the ground when it rests on its wheels; 0 when it
  // cannot drive.
  float restHeight() const;

  // Current speed in km/h: its magnitude, and signed along the car's forward axis.
  float speed() const;
  float forwardSpeed() const;
  // Wheels on the ground after the last step.
  int wheelsOnGround() const;
  // Where the car last stood on its four wheels on open ground, newest last: a sample every half
  // second of the last few seconds it stood so. The reset puts a car back at one of them when it
  // would be stuck where it is.
  struct StoodAt {
    Vec3 position;
    float heading;  // degrees, 0 along +z
  };
  const std::vector<StoodAt>& placesStoodOn() const { return stood_; }
  // What the car drove with in the last step, after the on-screen controls.
  float appliedThrottle() const { return appliedThrottle_; }
  float appliedBrake() const { return appliedBrake_; }
  float appliedSteer() const { return appliedSteer_; }

  // The player's car of this world: the one marked isPlayer, else the first not driven by an AI
  // driver, else the first; null when there is no active car.
  static CarController* player(World& world);

  void onEnable() override;
  void onDisable() override;
  void update() override;
  void applyControls(double step);  // the facility's side: once per physics step
  // Shows the control set of the steering mode (every frame, and at once when the mode switches,
  // so that the set changes on the frame its button was pressed).
  void showControlSet();

 private:
  void rightIfUpsideDown(double step);
  void applyBoat(double step, float throttle, float brake, float steer, bool handbrake);

  enum : unsigned { kSetHalfTrack = 1, kSetFrontAxle = 2, kSetRearAxle = 4, kSetAxleHeight = 8 };
  CarRig* rig_ = nullptr;
  WheelLayout layout_{0.85f, 1.3f, -1.3f, 0.4f};  // what the fields read before the rig is built
  unsigned set_ = 0;                              // which of them the scene or code set
  bool reported_ = false;                         // the error that keeps it still was logged
  double upsideDown_ = 0;                         // seconds it has lain on its side or roof, slow
  std::vector<StoodAt> stood_;
  double stoodClock_ = 0;  // seconds since the last sample of stood_
  void rememberWhereItStands(double step);
  float appliedThrottle_ = 0, appliedBrake_ = 0, appliedSteer_ = 0;
};

// Drives the CarController of its object along its waypoints while it is enabled.
class AiDriver : public Component {
 public:
  static void describe(TypeBuilder<AiDriver>& t);
  std::vector<ObjectRef> waypoints;
  bool loop = true;        // back to the first after the last; clear: stop at the last
  float reachRadius = 4;   // a waypoint counts as reached this close
  float targetSpeed = 40;  // km/h on straights; half in sharp turns
  float sharpTurn = 45;    // degrees
  int index = 0;           // the waypoint being driven to
  // A car that runs from the player's car: once that comes within fleeRadius metres it drives at
  // fleeSpeed to whichever of its waypoints leads away from it (straight away when none does),
  // and goes back to its round once the player's car is half as far again. 0: it never runs.
  float fleeRadius = 0;
  float fleeSpeed = 45;  // km/h
  bool fleeing() const { return fleeing_; }

  bool finished() const { return !loop && index >= static_cast<int>(waypoints.size()); }
  void physicsStep() override;
  void onDisable() override;  // hands the car back with its inputs released

 private:
  // A car that pushes without moving (against a wall, another car) backs off for a moment with
  // the wheel the other way, and then tries again.
  double stuck_ = 0;
  double backingOff_ = 0;
  bool fleeing_ = false;
  Vec3 escapeFrom(const Vec3& chaser);
};

// An on-screen pedal, pressed and held with a finger (or the mouse): while the pointer is down on
// it its input rises towards 1, let go it falls back to 0.
class PedalButton : public Component, public PointerHandler {
 public:
  static void describe(TypeBuilder<PedalButton>& t);
  bool pressed = false;
  float input = 0;        // 0 .. 1
  float sensitivity = 3;  // per second
  void PointerDown() { pressed = true; }
  void PointerUp() { pressed = false; }
  void onPointerDown() override { PointerDown(); }
  void onPointerUp() override { PointerUp(); }
  void update() override;
};

// The on-screen steering wheel: -1 full left .. +1 full right; let go it turns back to centre.
// With a Slider on its object (from -1 to 1) the wheel is turned by dragging it while the pointer
// is down on it; Steer and Release do the same from code.
class SteeringWheel : public Component, public PointerHandler {
 public:
  static void describe(TypeBuilder<SteeringWheel>& t);
  float input = 0;
  bool pressed = false;
  float returnSpeed = 8;  // per second: let go, centred in an eighth of a second
  void Steer(float value);
  void Release() { pressed = false; }
  void onPointerDown() override { pressed = true; }
  void onPointerUp() override { Release(); }
  void update() override;
};

// Follows a vehicle from behind and above, looking at it. With no vehicle it stays where it is.
// It catches up with a vehicle that drives on, but frames at once a vehicle it has not followed
// yet (its first frame, a new target, switched back on) or one that jumped (a reset): the first
// frame of play already shows the vehicle from behind.
class ChaseCamera : public Component {
 public:
  static void describe(TypeBuilder<ChaseCamera>& t);
  ObjectRef target;  // the followed vehicle; may be cleared
  float height = 2.5f;
  float distance = 6;
  float damping = 5;     // how fast it catches up, per second; 0: at once
  float lookHeight = 1;  // looks at this height above the vehicle
  void follow(double dt);
  void onEnable() override;
  void onDisable() override;

  // The settings each enabled ChaseCameraConfig replaced, oldest first (the config is only
  // compared, never reached through).
  struct Replaced {
    const Component* config;
    ObjectRef target;
    float height, distance, damping;
  };
  std::vector<Replaced> replaced;

  // Metres a target may move between two frames and still be caught up with.
  static constexpr float kJump = 25;

 private:
  ObjectRef framed_;  // the target it last followed
  Vec3 framedAt_;     // where that target was then
};

// Settings for a chase camera, applied when this component is enabled. They last while it is:
// disabled (its course switched off), it gives the camera back what it had before, or, when
// another config was applied after it, hands that one what it had.
class ChaseCameraConfig : public Component {
 public:
  static void describe(TypeBuilder<ChaseCameraConfig>& t);
  ObjectRef camera;  // the chase camera's object; the first chase camera when empty
  ObjectRef target;  // when set, the camera follows it
  float height = 2.5f;
  float distance = 6;
  float damping = 5;
  void onEnable() override;
  void onDisable() override;

 private:
  Ref<ChaseCamera> applied_;
};

// A motorbike body: kept upright, driven along its heading, turned by the steering.
class Motorbike : public Component {
 public:
  static void describe(TypeBuilder<Motorbike>& t);
  float forwardThrottle = 0;  // 0 .. 1 (more is passed on as it is)
  float reverseThrottle = 0;  // negative drives backwards
  float steer = 0;            // -1 full left .. +1 full right
  bool boost = false;
  float enginePower = 30;    // km/h gained per second at full throttle
  float speedLimit = 50;     // km/h forwards
  float reverseLimit = 15;   // km/h backwards
  float boostFactor = 1.5f;  // power and limit while boosting
  float turnRate = 90;       // degrees per second at full steering, from turnFullSpeed up
  float turnFullSpeed = 10;  // km/h
  float grip = 8;            // how fast sideways sliding dies out, per second
  float coastDrag = 6;       // km/h lost per second without throttle
  float stepHeight = 0.25f;  // metres: a kerb up to this high is ridden up onto

  // Current speed in km/h (horizontal), and signed along the heading.
  float speed() const;
  float forwardSpeed() const;

  void onEnable() override;
  void onDisable() override;
  void applyControls(double step);  // the facility's side: once per physics step
};

// A body of water: its surface is the top of its box (its object's scale when no size is set),
// the water lies below it down to the bed.
class Water : public Component {
 public:
  static void describe(TypeBuilder<Water>& t);
  Vec3 size;  // zero: the object's scale
  // The surface height at (x, z), or nothing outside the water.
  std::optional<float> surfaceAt(float x, float z) const;
  void onEnable() override;
  void onDisable() override;
};

// Keeps a body afloat: each bottom corner of its collider box under a water surface is pushed up
// in proportion to how deep it is, so the body floats level at `draft` below the surface, and the
// water slows it down.
class Buoyancy : public Component {
 public:
  static void describe(TypeBuilder<Buoyancy>& t);
  float draft = 0.35f;       // metres the hull sits below the surface at rest
  float heaveDamping = 3;    // how fast bobbing dies out, per second
  float waterDrag = 0.4f;    // share of the speed lost per second in the water
  float angularDrag = 2.5f;  // same for turning and rolling
  bool inWater() const { return submerged_ > 0; }
  float submerged() const { return submerged_; }  // share of the corners under water
  // A body that starts over water starts afloat at its draft, at rest.
  void start() override;
  void physicsStep() override;

 private:
  float submerged_ = 0;
};

// Puts a vehicle on whatever ground is under it: it keeps its x, z and heading, drops (or rises)
// to rest on the highest solid surface there (a car on its wheels, another body on its collider's
// bottom), and stands still. The pose becomes its start pose, where it is put back when it falls
// below the world. False, with nothing changed, when there is no ground under it.
bool placeOnGround(GameObject& vehicle);

// Puts a vehicle back on its wheels where it is (the reset button, a car that lay on its roof): its
// heading kept, its roll and pitch cleared, resting on the ground under it, standing still. Its
// start pose stays what it was.
void putUpright(GameObject& vehicle);

// The reset button: puts a vehicle back on its wheels where it is, as putUpright does; where it would
// be stuck there (its body inside something solid, or its wheels on something as narrow as a rail
// or a kerb's edge) it goes back instead to the last place it stood on its wheels on open ground,
// and failing that to its start pose. Either way it stands still, upright, free to drive.
void resetVehicle(GameObject& vehicle);
// Whether a vehicle, as it stands, is stuck: its body sunk into a solid collider, or resting on
// ground too uneven under its wheels for a car (one side or one corner up on something narrow).
bool stuckWhereItIs(GameObject& vehicle);

// Lifts an upright vehicle (a motorbike, a tricycle) onto a low step in its way, as its wheel rolls
// up a kerb: something steep within `lookAhead` metres of its front along `direction`, no higher
// than `maxStep`, with a level top. True when it climbed.
bool climbStep(GameObject& vehicle, const Vec3& direction, float maxStep, float lookAhead = 0.3f);

// Places its object on the ground when it starts (the vehicles a level switches on).
class StartOnGround : public Component {
 public:
  static void describe(TypeBuilder<StartOnGround>& t);
  void start() override;
};

// The edge of the world: walls round the ground that no vehicle leaves, and a floor below which a
// vehicle that fell anyway is put back at its start pose (once per fall, with a log line).
// It sits on the ground object; its size is the ground's box unless set.
class WorldEdge : public Component {
 public:
  static void describe(TypeBuilder<WorldEdge>& t);
  Vec3 size;                // x and z extents of the walled area; zero: the BoxCollider's on this object
  float wallHeight = 12;    // above this object
  float wallThickness = 4;  // outside the area
  float fallDepth = 40;     // below this object a vehicle counts as fallen
  void onEnable() override;
  void physicsStep() override;

 private:
  ObjectRef walls_;
};

}  // namespace mr
