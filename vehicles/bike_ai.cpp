/*
 * Steers computer-ridden motorbikes from waypoint to waypoint by writing throttle, steering and
 * heading. AIpts copies its fields into one AIptsRoute shared through the App, where the drivers
 * find their tuning and look up waypoints as they ride. Each driver's update counts frames to
 * space out its stuck check and its distance check, and once a turn's heading matches it hands
 * over to the delayed chain straight, straight2, straight3. While check_direction is set, reaching
 * another waypoint advances index but starts no new turn.
 */
#include "vehicles/bike_ai.h"

#include <cmath>
#include <sstream>
#include <string>

#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"

namespace mr {

namespace {
constexpr float kTurnThrottle = 0.1f;     // while turning towards a waypoint's heading
constexpr float kAlignedThrottle = 0.8f;  // once the heading matches
constexpr float kStraightThrottle = 0.9f;
constexpr float kStuckJumpV1 = 80;   // degrees to the right
constexpr float kStuckJumpV2 = -90;  // degrees to the left

float randomIn(App& app, float lo, float hi) {
  return app.random().range(lo, hi);
}
}  // namespace

// ---------------------------------------------------------------- the route holder

AIptsRoute& AIpts::route(App& app) {
  return app.shared<AIptsRoute>();
}

// The vector is copied, and size must equal its length: nextIndex and getIndex go by size, while
// waypoint checks its index against the vector.
void AIpts::start() {
  AIptsRoute& r = route(app());
  r.AI_points = AI_points_give;
  r.size = static_cast<int>(AI_points_give.size());
  r.static_turnPoints_offset = turnPoints_offset;
  r.static_time_to_recover_MIN = time_to_recover_MIN;
  r.static_time_to_recover_MAX = time_to_recover_MAX;
  r.staticDistanceFindFromPoint = distanceFindFromPoint;
}

void AIpts::describe(TypeBuilder<AIpts>& t) {
  t.field("turnPoints_offset", &AIpts::turnPoints_offset)
      .field("time_to_recover_MIN", &AIpts::time_to_recover_MIN)
      .field("time_to_recover_MAX", &AIpts::time_to_recover_MAX)
      .field("distanceFindFromPoint", &AIpts::distanceFindFromPoint)
      .field("AI_points_give", &AIpts::AI_points_give);
}

// ---------------------------------------------------------------- what both drivers share

Motorbike* BikeDriver::bike() {
  Motorbike* m = bikeControl.get();
  if (!m)
    reportOnce(*this, reportedBike_, "the object carries no Motorbike to drive; the driver does nothing");
  return m;
}

float BikeDriver::yaw() const {
  return object().eulerAngles().y;
}

void BikeDriver::snapTo(float heading) {
  object().setEulerAngles({0, heading, 0});
}

void BikeDriver::randomThrottle() {
  if (Motorbike* m = bike()) m->forwardThrottle = randomIn(app(), 0.68f, 1.1f);
}

void BikeDriver::randomPowerAndLimit(float maxLimit) {
  if (Motorbike* m = bike()) {
    m->enginePower = randomIn(app(), 25, 35);
    m->speedLimit = randomIn(app(), 35, maxLimit);
  }
}

void BikeDriver::copyRoute() {
  const AIptsRoute& r = AIpts::route(app());
  turnPoints_offset = r.static_turnPoints_offset;
  time_to_recover_MIN = r.static_time_to_recover_MIN;
  time_to_recover_MAX = r.static_time_to_recover_MAX;
  distanceFindFromPoint = r.staticDistanceFindFromPoint;
}

bool BikeDriver::startDriving() {
  // vold begins 10 units away from the bike, so a bike that has not moved by the first stuck check
  // still measures 10, above either version's threshold, and is not turned.
  vold = object().position() + Vec3{0, 0, 10};
  bikeControl = object().getComponent<Motorbike>();
  if (!bike()) return false;
  randomThrottle();
  return true;
}

GameObject* BikeDriver::waypoint(int i) {
  const AIptsRoute& r = AIpts::route(app());
  if (r.size <= 0 || r.AI_points.empty()) {
    reportOnce(*this, reportedRoute_, "no route has been published (an active AIpts with waypoints)");
    return nullptr;
  }
  if (i < 0 || i >= static_cast<int>(r.AI_points.size())) {
    reportOnce(*this, reportedRoute_,
               "waypoint " + std::to_string(i) + " is outside the route of " +
                   std::to_string(r.AI_points.size()) + " waypoints");
    return nullptr;
  }
  GameObject* o = r.AI_points[static_cast<std::size_t>(i)].get();
  if (!o) {
    reportOnce(*this, reportedRoute_, "waypoint " + std::to_string(i) + " of the route is gone");
    return nullptr;
  }
  return o;
}

// With four waypoints, index 0 gives waypoint 3 and index 2 gives waypoint 1. Without a route the
// argument becomes -1, which waypoint turns down, so null comes back.
GameObject* BikeDriver::reachedWaypoint() {
  return waypoint(index == 0 ? AIpts::route(app()).size - 1 : index - 1);
}

int BikeDriver::nextIndex() const {
  const int size = AIpts::route(app()).size;
  return index + 1 < size ? index + 1 : 0;
}

// First step of the chain. Each step snaps to the reached waypoint's heading again, which undoes
// any yaw picked up since the step before, and a missing bike ends the chain.
void BikeDriver::straight() {
  Motorbike* m = bike();
  if (!m) return;
  m->steer = 0;
  if (GameObject* w = reachedWaypoint()) snapTo(w->eulerAngles().y);
  if (clearsFlagInStraight()) check_direction = false;
  m->forwardThrottle = kStraightThrottle;
  callLater("straight2", 0.3);
}

void BikeDriver::straight2() {
  Motorbike* m = bike();
  if (!m) return;
  m->steer = 0;
  if (GameObject* w = reachedWaypoint()) snapTo(w->eulerAngles().y);
  randomThrottle();
  callLater("straight3", 0.2);
}

void BikeDriver::straight3() {
  Motorbike* m = bike();
  if (!m) return;
  m->steer = 0;
  if (GameObject* w = reachedWaypoint()) snapTo(w->eulerAngles().y);
  // The version that did not clear the flag in straight clears it here, so new turns stay blocked
  // until the whole chain has run.
  if (!clearsFlagInStraight()) check_direction = false;
}

// Pointers to BikeDriver members carry the base class in their type, hence the casts to members of
// T. The method strings match those passed to callLater above; keep them in step.
template <class T>
void BikeDriver::describeDriver(TypeBuilder<T>& t) {
  t.field("bikeControl", static_cast<Ref<Motorbike> T::*>(&BikeDriver::bikeControl))
      .field("index", static_cast<int T::*>(&BikeDriver::index))
      .field("turnPoints_offset", static_cast<float T::*>(&BikeDriver::turnPoints_offset))
      .field("time_to_recover_MIN", static_cast<float T::*>(&BikeDriver::time_to_recover_MIN))
      .field("time_to_recover_MAX", static_cast<float T::*>(&BikeDriver::time_to_recover_MAX))
      .field("distanceFindFromPoint", static_cast<float T::*>(&BikeDriver::distanceFindFromPoint))
      .field("distance", static_cast<float T::*>(&BikeDriver::distance))
      .field("count", static_cast<int T::*>(&BikeDriver::count))
      .field("check_direction", static_cast<bool T::*>(&BikeDriver::check_direction))
      .field("vold", static_cast<Vec3 T::*>(&BikeDriver::vold))
      .field("vnew", static_cast<Vec3 T::*>(&BikeDriver::vnew))
      .method("straight", static_cast<void (T::*)()>(&BikeDriver::straight))
      .method("straight2", static_cast<void (T::*)()>(&BikeDriver::straight2))
      .method("straight3", static_cast<void (T::*)()>(&BikeDriver::straight3));
}

// ---------------------------------------------------------------- the first version

void bikeAI1::start() {
  if (!startDriving()) return;
  // Waiting 0.1 s lets a route holder that starts after this driver publish first; until
  // init_values runs, the driver uses its own field values, such as a default radius of 25.
  callLater("init_values", 0.1);
  randomPowerAndLimit(50);
}

bool bikeAI1::getIndex() {
  return index == AIpts::route(app()).size - 1;
}

void bikeAI1::update() {
  Motorbike* m = bike();
  if (!m) return;
  ++count;

  // At 30 fps this comes every 5 s. vold moves only after at least 1 unit, so slow progress adds
  // up: 0.6 at one check counts as stuck, 1.2 at the next as moving.
  if (count % 150 == 0) {
    vnew = object().position();
    if (mr::distance(vold, vnew) >= 1) {
      vold = vnew;
    } else if (m->forwardThrottle != 0) {
      ++flag_vold;
      if (flag_vold % 2 == 1) {
        const Vec3 e = object().eulerAngles();
        object().setEulerAngles({e.x, e.y + kStuckJumpV1, e.z});
      } else {
        dont_change_my_rot();
      }
    }
  }

  if (count % 5 == 0) {
    if (GameObject* target = waypoint(index)) {
      distance = mr::distance(object().position(), target->position());
      if (distance < distanceFindFromPoint) {
        // The tag steers only a new turn. index advances either way, and the block below then
        // compares with the waypoint just passed, because reachedWaypoint looks one behind index.
        if (!check_direction) {
          check_direction = true;
          m->forwardThrottle = kTurnThrottle;
          if (target->compareTag("turn_left"))
            m->steer = -1;
          else if (target->compareTag("turn_right"))
            m->steer = 1;
          // "turn_straight" and any other tag keep the steering as it is.
        }
        index = nextIndex();
      }
    }
  }

  if (check_direction) {
    if (GameObject* reached = reachedWaypoint()) {
      const float heading = reached->eulerAngles().y;
      const float diff = yaw() - heading;
      // Yaw 90.3 against heading 90 snaps, 90.6 goes on turning. Clearing the flag here keeps the
      // snap from repeating every frame.
      if (-0.5f < diff && diff < 0.5f) {
        m->steer = 0;
        snapTo(heading);
        check_direction = false;
        m->forwardThrottle = kAlignedThrottle;
        callLater("straight", 0.3);
      }
    }
  }
}

void bikeAI1::dont_change_my_rot() {
  // A missing target returns before anything is scheduled, so the periodic re-aim also ends here.
  GameObject* target = waypoint(index);
  if (!target) return;
  const float r1 = randomIn(app(), -turnPoints_offset, turnPoints_offset);
  const float r2 = randomIn(app(), -turnPoints_offset, turnPoints_offset);
  const Vec3 aim = target->position() + Vec3{r1, 0, r2};

  // A marker at the aim point and a pointer at the bike that looks at it; neither outlives the step.
  std::ostringstream name;
  name << "t" << r1 << r2;
  World& w = world();
  GameObject& marker = w.create(name.str());
  marker.setPosition(aim);
  GameObject& pointer = w.create("xvbn");
  pointer.setPosition(object().position());
  pointer.lookAt(marker.position());
  object().setRotation(pointer.rotation());
  w.destroyNow(pointer);
  w.destroyNow(marker);

  // The next re-aim replaces any still waiting, so a bike found stuck again (or re-aimed from the
  // scene) keeps one periodic re-aim, not one more each time.
  const double period = randomIn(app(), time_to_recover_MIN, time_to_recover_MAX);
  cancelCalls("dont_change_my_rot");
  callLater("dont_change_my_rot", period);
}

void bikeAI1::describe(TypeBuilder<bikeAI1>& t) {
  describeDriver(t);
  t.field("flag_vold", &bikeAI1::flag_vold)
      .method("init_values", &bikeAI1::init_values)
      .method("getIndex", &bikeAI1::getIndex)
      .method("dont_change_my_rot", &bikeAI1::dont_change_my_rot);
}

// ---------------------------------------------------------------- the second version

void bikeAIv2::start() {
  if (!startDriving()) return;
  // The route is read at once, so its holder must have started already; otherwise the copied
  // radius is 0, no distance is below it and no waypoint is reached.
  copyRoute();
  randomPowerAndLimit(55);
}

void bikeAIv2::update() {
  Motorbike* m = bike();
  if (!m) return;
  ++count;

  // About every 3.3 s at 30 fps. Throttle plays no part in this version's check.
  if (count % 100 == 0) {
    vnew = object().position();
    if (mr::distance(vold, vnew) >= 0.5f) {
      vold = vnew;
    } else {
      const Vec3 e = object().eulerAngles();
      object().setEulerAngles({e.x, e.y + kStuckJumpV2, e.z});
    }
  }

  if (count % 5 != 0) return;
  if (GameObject* target = waypoint(index)) {
    distance = mr::distance(object().position(), target->position());
    if (distance < distanceFindFromPoint) {
      // index advances first, so index - 1 below is the waypoint just reached. On the wrap to 0, d
      // stays 0 and the steering is centred.
      index = nextIndex();
      if (!check_direction) {
        check_direction = true;
        m->forwardThrottle = kTurnThrottle;
        float d = 0;
        if (index != 0)
          if (GameObject* reached = waypoint(index - 1)) d = yaw() - reached->eulerAngles().y;
        // Positive yaw is to the right: yaw 100 against heading 90 gives d 10 and steers left, yaw
        // 80 gives -10 and steers right.
        m->steer = d >= 1 ? -1.0f : (d <= -1 ? 1.0f : 0.0f);
      }
    }
  }

  if (check_direction && index > 0) {
    if (GameObject* reached = waypoint(index - 1)) {
      const float heading = reached->eulerAngles().y;
      const float diff = yaw() - heading;
      // Only every fifth frame gets here, so a much narrower window could be stepped over between
      // two checks. check_direction stays set until straight3 clears it.
      if (-5 < diff && diff < 5) {
        m->steer = 0;
        snapTo(heading);
        m->forwardThrottle = kAlignedThrottle;
        callLater("straight", 0.3);
      }
    }
  }
}

void bikeAIv2::describe(TypeBuilder<bikeAIv2>& t) {
  describeDriver(t);
}

void registerBikeAiTypes(TypeRegistry& registry) {
  registry.add<AIpts>("AIpts");
  registry.add<bikeAI1>("bikeAI1");
  registry.add<bikeAIv2>("bikeAIv2");
}

}  // namespace mr
