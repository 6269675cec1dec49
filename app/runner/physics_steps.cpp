// Contacts, drives and the player's car inputs in a script.
//
//   {"trigger": {"event": "enter"|"stay"|"exit", "object": O, "other": O2}}
//   {"collision": {"event": "enter"|"stay", "object": O, "other": O2}}
//   {"drive": {"object": O, "to": O2 | [x, y, z], "speed": S, "radius": R, "timeout": T}}
//   {"input": {"throttle": V, "brake": V, "steer": V, "handbrake": B}}
//
// "trigger" and "collision" hand the contact to both objects as a physics step would, without
// simulating it. "drive" moves O's body kinematically towards the target at S units per second of
// game time, so that the contacts on the way really happen, until it is within R (default 0.5) or
// T real seconds (default 60) have passed, which fails the step. "input" sets the player's car
// inputs, which stay until changed.
#include <cmath>
#include <string>

#include "app/runner/runner.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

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
                 "move a body kinematically",
                 driveStep);
  runner.addStep("input",
                 "{\"throttle\": V, \"brake\": V, \"steer\": V, \"handbrake\": B}  the player's car inputs",
                 inputStep);
}

}  // namespace mr::runner
