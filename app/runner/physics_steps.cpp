// Contacts, drives and the player's car inputs in a script.
//
//   {"trigger": {"event": "enter"|"stay"|"exit", "object": O, "other": O2}}
//   {"collision": {"event": "enter"|"stay", "object": O, "other": O2}}
//   {"drive": {"object": O, "to": O2 | [x, y, z], "speed": S, "radius": R, "timeout": T}}
//   {"input": {"throttle": V, "brake": V, "steer": V, "handbrake": B}}
//   {"autopilot": {"to": O | [x, y, z] | [O or [x, y, z], ...], "speed": S, "timeout": T, "radius": R}}
//
// "trigger" and "collision" hand the contact to both objects as a physics step would, without
// simulating it. "drive" moves O's body kinematically towards the target at S units per second of
// game time, so that the contacts on the way really happen, until it is within R (default 0.5) or
// T real seconds (default 60) have passed, which fails the step; it is for setting a test up, never
// for proving that a vehicle drives. "input" sets the player's car inputs, which stay until changed.
// "autopilot" plays as a player: every frame it works out the player's inputs (steering, throttle,
// brake) that take the player's car through the targets in turn at about S m/s, and touches nothing
// else; each target counts as reached within R metres (default 3) on the ground plane. It fails
// when the last one is not reached in T seconds of game time (default 60). At the end it lets go
// of the pedals and the wheel.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/runner.h"
#include "core/game_manager.h"
#include "core/level_table.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_input.h"
#include "vehicles/bike_controls.h"
#include "vehicles/rider_controls.h"
#include "vehicles/ship_controls.h"

namespace mr::runner {

namespace {

void onlyKeys(const char* step, const json& v, std::initializer_list<const char*> keys) {
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      std::string list;
      for (const char* k : keys) list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
      throw StepError(std::string(step) + ": unknown key \"" + it.key() + "\" (expected " + list + ")");
    }
  }
}

ContactPhase phaseOf(const char* step, const json& v, bool exitAllowed) {
  if (!v.contains("event") || !v["event"].is_string())
    throw StepError(std::string(step) + ": expected \"event\": " +
                    (exitAllowed ? "\"enter\", \"stay\" or \"exit\"" : "\"enter\" or \"stay\""));
  const std::string e = v["event"].get<std::string>();
  if (e == "enter") return ContactPhase::Enter;
  if (e == "stay") return ContactPhase::Stay;
  if (e == "exit" && exitAllowed) return ContactPhase::Exit;
  throw StepError(std::string(step) + ": \"event\": expected " +
                  (exitAllowed ? "\"enter\", \"stay\" or \"exit\"" : "\"enter\" or \"stay\"") + ", got \"" +
                  e + "\"");
}

void contactStep(Runner& r, const json& v, bool trigger) {
  const char* step = trigger ? "trigger" : "collision";
  if (!v.is_object() || !v.contains("object") || !v.contains("other"))
    throw StepError(std::string(step) + ": expected {\"event\": E, \"object\": O, \"other\": O2}");
  onlyKeys(step, v, {"event", "object", "other"});
  const ContactPhase phase = phaseOf(step, v, trigger);
  GameObject& a = r.object(v["object"]);
  GameObject& b = r.object(v["other"]);
  Physics& physics = Physics::of(r.app());
  if (trigger)
    physics.deliverTrigger(phase, a, b);
  else
    physics.deliverCollision(phase, a, b);
}

float number(const char* step, const json& v, const char* key, float fallback, bool positive) {
  if (!v.contains(key)) return fallback;
  const json& n = v[key];
  if (!n.is_number())
    throw StepError(std::string(step) + ": \"" + key + "\": expected a number, got " + n.dump());
  const float f = n.get<float>();
  if (!std::isfinite(f) || (positive ? f <= 0 : f < 0))
    throw StepError(std::string(step) + ": \"" + key + "\": expected a number above " +
                    (positive ? "0" : "or at 0") + ", got " + n.dump());
  return f;
}

// Restores the body's kinematic flag however the drive ends.
struct KinematicForDrive {
  explicit KinematicForDrive(RigidBody* b) : body(b), was(b && b->isKinematic()) {
    if (body) body->setKinematic(true);
  }
  ~KinematicForDrive() {
    if (ref) body->setKinematic(was);
  }
  RigidBody* body;
  Ref<RigidBody> ref{body};
  bool was;
};

void driveStep(Runner& r, const json& v) {
  if (!v.is_object() || !v.contains("object") || !v.contains("to") || !v.contains("speed"))
    throw StepError("drive: expected {\"object\": O, \"to\": O2 or [x, y, z], \"speed\": S}");
  onlyKeys("drive", v, {"object", "to", "speed", "radius", "timeout"});
  const float speed = number("drive", v, "speed", 0, true);
  const float radius = number("drive", v, "radius", 0.5f, false);
  const double timeout = number("drive", v, "timeout", 60, true);
  GameObject& mover = r.object(v["object"]);
  const ObjectRef moverRef = mover.ref();

  ObjectRef targetRef;
  Vec3 fixed;
  const json& to = v["to"];
  if (to.is_array()) {
    if (to.size() != 3 || !to[0].is_number() || !to[1].is_number() || !to[2].is_number())
      throw StepError("drive: \"to\": expected an object or [x, y, z], got " + to.dump());
    fixed = {to[0].get<float>(), to[1].get<float>(), to[2].get<float>()};
  } else {
    targetRef = r.object(to).ref();
  }
  auto target = [&]() -> Vec3 {
    if (targetRef.isEmptyHandle()) return fixed;
    GameObject* t = targetRef.get();
    if (!t) throw StepError("drive: the target was destroyed on the way");
    return t->position();
  };
  const std::string name = mover.name();
  KinematicForDrive kinematic(mover.getComponent<RigidBody>());
  double elapsed = 0;
  while (true) {
    GameObject* m = moverRef.get();
    if (!m) throw StepError("drive: \"" + name + "\" was destroyed on the way");
    const Vec3 goal = target();
    const Vec3 gap = goal - m->position();
    const float dist = length(gap);
    if (dist <= radius) return;
    if (elapsed >= timeout - 1e-9)
      throw StepError("drive: \"" + name + "\" did not come within " + std::to_string(radius) +
                      " of its target in " + std::to_string(timeout) + " s (" + std::to_string(dist) +
                      " away)");
    // The move of this frame, in game time: a paused game does not move it.
    const float stepLength = speed * static_cast<float>(r.frameTime()) * r.app().time().timeScale();
    m->setPosition(stepLength >= dist ? goal : m->position() + gap * (stepLength / dist));
    r.runFrames(1);
    elapsed += r.frameTime();
  }
}

void inputStep(Runner& r, const json& v) {
  if (!v.is_object() || v.empty())
    throw StepError(
        "input: expected {\"throttle\": V, \"brake\": V, \"steer\": V, \"handbrake\": B} (any of them)");
  onlyKeys("input", v, {"throttle", "brake", "steer", "handbrake"});
  CarController* car = CarController::player(r.app().world());
  if (!car) throw StepError("input: there is no active car controller");
  auto value = [&](const char* key, float lo, float hi, const char* range) {
    const json& n = v[key];
    if (!n.is_number() || !(n.get<float>() >= lo && n.get<float>() <= hi))
      throw StepError(std::string("input: \"") + key + "\": expected a number from " + range + ", got " +
                      n.dump());
    return n.get<float>();
  };
  if (v.contains("handbrake") && !v["handbrake"].is_boolean())
    throw StepError("input: \"handbrake\": expected true or false, got " + v["handbrake"].dump());
  // Check everything before changing anything.
  const float throttle = v.contains("throttle") ? value("throttle", 0, 1, "0 to 1") : car->throttle;
  const float brake = v.contains("brake") ? value("brake", 0, 1, "0 to 1") : car->brake;
  const float steer = v.contains("steer") ? value("steer", -1, 1, "-1 to 1") : car->steer;
  car->throttle = throttle;
  car->brake = brake;
  car->steer = steer;
  if (v.contains("handbrake")) car->handbrake = v["handbrake"].get<bool>();
}

// ---------------------------------------------------------------- autopilot

struct Target {
  ObjectRef object;  // empty: the fixed point
  Vec3 point;
  std::string label;
};

Target targetOf(Runner& r, const json& v) {
  Target t;
  if (v.is_array()) {
    if (v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      throw StepError("autopilot: \"to\": expected an object, [x, y, z] or a list of them, got " + v.dump());
    t.point = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    t.label = v.dump();
    return t;
  }
  GameObject& o = r.object(v);
  t.object = o.ref();
  t.label = "\"" + o.name() + "\"";
  return t;
}

std::vector<Target> targetsOf(Runner& r, const json& to) {
  const bool onePoint = to.is_array() && to.size() == 3 && to[0].is_number();
  std::vector<Target> out;
  if (to.is_array() && !onePoint) {
    if (to.empty()) throw StepError("autopilot: \"to\": expected at least one target");
    for (const json& t : to) out.push_back(targetOf(r, t));
  } else {
    out.push_back(targetOf(r, to));
  }
  return out;
}

float horizontalDistance(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  d.y = 0;
  return length(d);
}

// The inputs a player would give the car to head for `goal` at `speed` m/s. A target inside the
// car's turning circle cannot be reached going forward: the pilot backs up with the wheel turned
// the other way until the target is ahead. A car that does not move while it pushes (against a
// wall, a kerb) backs off for a moment the same way.
struct CarPilot {
  enum class Mode { Forward, Reverse };
  Mode mode = Mode::Forward;
  double inMode = 0;  // seconds in the mode
  double stuck = 0;   // seconds pushing without moving

  void steer(CarController& car, const Vec3& goal, float speed, double dt) {
    const GameObject& o = car.object();
    Vec3 local = o.inverseTransformDirection(goal - o.position());
    local.y = 0;
    const float angle = std::atan2(local.x, local.z) * kRadToDeg;  // positive: to the right
    const float v = car.forwardSpeed() / 3.6f;                     // m/s along the heading
    inMode += dt;
    // Where the car turns at full lock towards the target, and whether the target is inside it.
    const float wheelbase = std::max(car.frontAxle() - car.rearAxle(), 1.0f);
    const float turnRadius = wheelbase / std::tan(std::max(car.maxSteerAngle, 5.0f) * kDegToRad) + 0.5f;
    const Vec3 centre{angle >= 0 ? turnRadius : -turnRadius, 0, 0};
    const bool insideTurn = length(local - centre) < turnRadius * 1.05f;
    const bool pushing = (car.throttle > 0.3f || car.brake > 0.3f) && std::abs(v) < 0.3f;
    stuck = pushing ? stuck + dt : 0;
    if (mode == Mode::Forward && inMode > 0.5 && (insideTurn || stuck > 1.0)) switchTo(Mode::Reverse);
    if (mode == Mode::Reverse && inMode > 1.0 &&
        ((std::abs(angle) < 50 && !insideTurn) || stuck > 1.0 || inMode > 4))
      switchTo(Mode::Forward);
    car.handbrake = false;
    if (mode == Mode::Reverse) {
      car.throttle = 0;
      car.steer = angle > 0 ? -1.0f : 1.0f;
      car.brake = v < -std::min(speed, 4.0f) ? 0.0f : 1.0f;
      return;
    }
    car.steer = std::clamp(angle / 30.0f, -1.0f, 1.0f);
    // Slower through sharp turns, so the car does not circle round its target.
    float want = speed;
    if (std::abs(angle) > 45) want = std::min(want, std::max(4.0f, speed * 0.4f));
    if (v < -0.5f) {  // still rolling back: stop first
      car.throttle = 0;
      car.brake = 0;
      car.handbrake = true;
      return;
    }
    if (v < want) {
      car.throttle = std::clamp((want - v) / 3.0f, 0.15f, 1.0f);
      car.brake = 0;
    } else {
      car.throttle = 0;
      car.brake = v > want + 2 ? std::clamp((v - want) / 5.0f, 0.0f, 1.0f) : 0.0f;
    }
  }
  void switchTo(Mode m) {
    mode = m;
    inMode = 0;
    stuck = 0;
  }
};

// The player's vehicle of the running level as the autopilot drives it: only through what a
// player has (the car's pedals and wheel, the ship's lever, the bike's and the tricycle's
// on-screen buttons, held with a finger through the UI).
class Pilot {
 public:
  virtual ~Pilot() = default;
  virtual GameObject* vehicle() const = 0;  // null once it is gone or switched off
  virtual void steer(const Vec3& goal, float speed, double dt) = 0;
  virtual void letGo() = 0;
  virtual float speedKmh() const = 0;
  std::string kind, name;

 protected:
  // Angle to the goal on the ground plane, degrees, positive to the right.
  static float angleTo(const GameObject& o, const Vec3& goal) {
    Vec3 local = o.inverseTransformDirection(goal - o.position());
    return std::atan2(local.x, local.z) * kRadToDeg;
  }
};

class CarAutopilot : public Pilot {
 public:
  explicit CarAutopilot(CarController& car) : car_(&car) {}
  GameObject* vehicle() const override {
    CarController* c = car_.get();
    return c && c->isActiveAndEnabled() ? &c->object() : nullptr;
  }
  void steer(const Vec3& goal, float speed, double dt) override { pilot_.steer(*car_, goal, speed, dt); }
  void letGo() override {
    if (CarController* c = car_.get()) {
      c->throttle = 0;
      c->brake = 0;
      c->steer = 0;
      c->handbrake = false;
    }
  }
  float speedKmh() const override { return car_ ? car_->speed() : 0; }

 protected:
  Ref<CarController> car_;
  CarPilot pilot_;
};

// The ship: speed by the band of its lever, the wheel as a car's.
class ShipAutopilot : public CarAutopilot {
 public:
  ShipAutopilot(Runner& r, CarController& car, GameObject& lever)
      : CarAutopilot(car), r_(r), lever_(lever.ref()) {}
  void steer(const Vec3& goal, float speed, double dt) override {
    CarController& c = *car_;
    pilot_.steer(c, goal, speed, dt);
    const float kmh = speed * 3.6f;
    float band = kmh > 35 ? 0.1f : kmh > 20 ? 0.2f : 0.35f;  // limits 50, 35 and 20 km/h
    if (pilot_.mode == CarPilot::Mode::Reverse) band = 0.75f;
    c.throttle = 0;  // the lever's pedal drives it, not the keys
    c.brake = 0;
    setLever(band);
  }
  void letGo() override {
    CarAutopilot::letGo();
    setLever(0.5f);  // the handbrake band
  }

 private:
  void setLever(float v) {
    GameObject* lever = lever_.get();
    if (!lever || v == last_) return;
    const UiResult done = UiInput::of(r_.app()).setSlider(*lever, v);
    if (!done.done()) throw StepError("autopilot: the ship's lever: " + done.refused);
    last_ = v;
  }
  Runner& r_;
  ObjectRef lever_;
  float last_ = -1;
};

// Holds and lets go of on-screen buttons as a finger would.
class Fingers {
 public:
  explicit Fingers(Runner& r) : r_(r) {}
  ~Fingers() { liftAll(); }
  void hold(GameObject* button, bool down) {
    if (!button) return;
    auto it = std::find(held_.begin(), held_.end(), button->ref());
    if (down == (it != held_.end())) return;
    UiInput& ui = UiInput::of(r_.app());
    const UiResult done = down ? ui.pointerDown(*button) : ui.pointerUp(*button);
    if (!done.done()) throw StepError("autopilot: \"" + button->name() + "\": " + done.refused);
    if (down)
      held_.push_back(button->ref());
    else
      held_.erase(it);
  }
  void liftAll() {
    for (const ObjectRef& b : held_)
      if (GameObject* o = b.get()) UiInput::of(r_.app()).pointerUp(*o);
    held_.clear();
  }

 private:
  Runner& r_;
  std::vector<ObjectRef> held_;
};

// The motorbike on its five buttons.
class BikeAutopilot : public Pilot {
 public:
  BikeAutopilot(Runner& r, Motorbike& bike, GameObject* forward, GameObject* backward, GameObject* left,
                GameObject* right)
      : bike_(&bike),
        fingers_(r),
        forward_(ref(forward)),
        backward_(ref(backward)),
        left_(ref(left)),
        right_(ref(right)) {}
  GameObject* vehicle() const override {
    Motorbike* b = bike_.get();
    return b && b->isActiveAndEnabled() ? &b->object() : nullptr;
  }
  void steer(const Vec3& goal, float speed, double dt) override {
    const float angle = angleTo(bike_->object(), goal);
    const float v = bike_->forwardSpeed() / 3.6f;
    stuck_ = forwardHeld_ && std::abs(v) < 0.3f ? stuck_ + dt : 0;
    if (stuck_ > 1.5) backing_ = 1.0;
    if (backing_ > 0) {
      backing_ -= dt;
      press(forward_, false);
      press(backward_, true);
      press(left_, false);
      press(right_, false);
      return;
    }
    press(backward_, false);
    press(left_, angle < -4);
    press(right_, angle > 4);
    float want = speed;
    if (std::abs(angle) > 45) want = std::min(want, std::max(3.0f, speed * 0.4f));
    forwardHeld_ = v < want;
    press(forward_, forwardHeld_);
  }
  void letGo() override { fingers_.liftAll(); }
  float speedKmh() const override { return bike_ ? bike_->speed() : 0; }

 private:
  static ObjectRef ref(GameObject* o) { return o ? o->ref() : ObjectRef(); }
  void press(const ObjectRef& button, bool down) { fingers_.hold(button.get(), down); }
  Ref<Motorbike> bike_;
  Fingers fingers_;
  ObjectRef forward_, backward_, left_, right_;
  bool forwardHeld_ = false;
  double stuck_ = 0, backing_ = 0;
};

// The tricycle on its hold buttons: it turns on the spot, so it turns first and rides when the
// goal is ahead.
class TricycleAutopilot : public Pilot {
 public:
  TricycleAutopilot(Runner& r, GameObject& cycle, GameObject* forward, GameObject* left, GameObject* right)
      : cycle_(cycle.ref()), fingers_(r), forward_(ref(forward)), left_(ref(left)), right_(ref(right)) {}
  GameObject* vehicle() const override {
    GameObject* o = cycle_.get();
    return o && o->activeInHierarchy() ? o : nullptr;
  }
  void steer(const Vec3& goal, float, double) override {
    GameObject& o = *cycle_.get();
    const float angle = angleTo(o, goal);
    const Vec3 now = o.position();
    speed_ = static_cast<float>(length(now - last_) * 30 * 3.6);
    last_ = now;
    fingers_.hold(left_.get(), angle < -3);
    fingers_.hold(right_.get(), angle > 3);
    fingers_.hold(forward_.get(), std::abs(angle) < 60);
  }
  void letGo() override { fingers_.liftAll(); }
  float speedKmh() const override { return speed_; }

 private:
  static ObjectRef ref(GameObject* o) { return o ? o->ref() : ObjectRef(); }
  ObjectRef cycle_;
  Fingers fingers_;
  ObjectRef forward_, left_, right_;
  Vec3 last_;
  float speed_ = 0;
};

// Every component of type T on active objects, in scene order.
template <class T>
std::vector<T*> allActive(World& w) {
  std::vector<T*> out;
  auto visit = [&](auto& self, GameObject& o) -> void {
    if (!o.activeInHierarchy()) return;
    if (T* t = o.getComponent<T>()) out.push_back(t);
    for (std::size_t i = 0; i < o.childCount(); ++i)
      if (GameObject* c = o.child(i)) self(self, *c);
  };
  for (GameObject* root : w.roots()) visit(visit, *root);
  return out;
}

// The on-screen control whose bindings call `method` on `target`'s components (the tricycle's).
GameObject* buttonCalling(World& w, const GameObject& target, const char* method) {
  for (PointerEvents* e : allActive<PointerEvents>(w))
    for (const Binding& b : e->onPointerDownBindings)
      if (b.target.get() == &target && b.method == method) return &e->object();
  return nullptr;
}

GameObject* bikeButton(World& w, const GameObject& bike, const char* name) {
  for (Controller_bike_orn* c : allActive<Controller_bike_orn>(w))
    if (c->PLAYER.get() == &bike && c->object().name() == name) return &c->object();
  return nullptr;
}

// The player's vehicle of the level being played (the level table names it), else the player's car.
std::unique_ptr<Pilot> pilotFor(Runner& r) {
  World& w = r.app().world();
  GameObject* v = nullptr;
  if (const levels::Level* level = levels::level(GameManager::Instance().i_CurrentLevel))
    v = w.find(level->vehicle);
  std::unique_ptr<Pilot> p;
  if (v) {
    if (auto* bike = v->getComponent<Motorbike>()) {
      p = std::make_unique<BikeAutopilot>(r, *bike, bikeButton(w, *v, "Forward"),
                                          bikeButton(w, *v, "Backward"), bikeButton(w, *v, "Left"),
                                          bikeButton(w, *v, "Right"));
      p->kind = "motorbike";
    } else if (v->getComponent<CapsuleManController1>()) {
      p = std::make_unique<TricycleAutopilot>(r, *v, buttonCalling(w, *v, "movedown"),
                                              buttonCalling(w, *v, "leftdown"),
                                              buttonCalling(w, *v, "rightdown"));
      p->kind = "tricycle";
    } else if (auto* car = v->getComponent<CarController>(); car && car->isActiveAndEnabled()) {
      const shipconrols* lever = v->getComponent<shipconrols>();
      if (lever && lever->slid.get()) {
        p = std::make_unique<ShipAutopilot>(r, *car, *lever->slid.get());
        p->kind = "ship";
      } else {
        p = std::make_unique<CarAutopilot>(*car);
        p->kind = "car";
      }
    }
  }
  if (!p) {
    CarController* car = CarController::player(w);
    if (!car) throw StepError("autopilot: there is no active player vehicle to drive");
    v = &car->object();
    p = std::make_unique<CarAutopilot>(*car);
    p->kind = "car";
  }
  p->name = v->name();
  return p;
}

void autopilotStep(Runner& r, const json& v) {
  if (!v.is_object() || !v.contains("to") || !v.contains("speed"))
    throw StepError(
        "autopilot: expected {\"to\": O or [x, y, z] or a list of them, \"speed\": S, \"timeout\": T}");
  onlyKeys("autopilot", v, {"to", "speed", "timeout", "radius"});
  const float speed = number("autopilot", v, "speed", 0, true);
  const double timeout = number("autopilot", v, "timeout", 60, true);
  const float radius = number("autopilot", v, "radius", 3, true);
  const std::vector<Target> targets = targetsOf(r, v["to"]);
  std::unique_ptr<Pilot> pilot = pilotFor(r);
  const std::string who = "the player's " + pilot->kind + " \"" + pilot->name + "\"";
  double elapsed = 0;
  std::size_t next = 0;
  while (true) {
    GameObject* body = pilot->vehicle();
    if (!body) throw StepError("autopilot: " + who + " was switched off or destroyed on the way");
    const Target& t = targets[next];
    Vec3 goal = t.point;
    if (!t.object.isEmptyHandle()) {
      GameObject* o = t.object.get();
      if (!o) throw StepError("autopilot: the target " + t.label + " was destroyed on the way");
      goal = o->position();
    }
    const float dist = horizontalDistance(goal, body->position());
    if (dist <= radius) {
      if (++next == targets.size()) {
        pilot->letGo();
        return;
      }
      continue;
    }
    if (elapsed >= timeout - 1e-9) {
      const float at = pilot->speedKmh();
      pilot->letGo();
      throw StepError("autopilot: " + who + " did not reach " + t.label + " (target " +
                      std::to_string(next + 1) + " of " + std::to_string(targets.size()) + ") in " +
                      std::to_string(timeout) + " s; it is " + std::to_string(dist) + " m away at " +
                      std::to_string(at) + " km/h");
    }
    pilot->steer(goal, speed, r.frameTime());
    r.runFrames(1);
    elapsed += r.frameTime();
  }
}

}  // namespace

void registerPhysicsSteps(Runner& runner) {
  runner.addStep("trigger",
                 "{\"event\": \"enter\", \"stay\" or \"exit\", \"object\": O, \"other\": O2}  hand over a "
                 "trigger contact",
                 [](Runner& r, const json& v) { contactStep(r, v, true); });
  runner.addStep("collision",
                 "{\"event\": \"enter\" or \"stay\", \"object\": O, \"other\": O2}  hand over a collision",
                 [](Runner& r, const json& v) { contactStep(r, v, false); });
  runner.addStep("drive",
                 "{\"object\": O, \"to\": O2 or [x, y, z], \"speed\": S, \"radius\": R, \"timeout\": T}  "
                 "slide a body there kinematically (test set-up only: it proves no driving)",
                 driveStep);
  runner.addStep("input",
                 "{\"throttle\": V, \"brake\": V, \"steer\": V, \"handbrake\": B}  the player's car inputs",
                 inputStep);
  runner.addStep("autopilot",
                 "{\"to\": O, [x, y, z] or a list of them, \"speed\": S, \"timeout\": T, \"radius\": R}  "
                 "drive the player's vehicle there on the player's inputs only",
                 autopilotStep);
}

}  // namespace mr::runner
