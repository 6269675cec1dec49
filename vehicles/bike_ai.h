#pragma once
// Computer-driven motorbikes on a route of waypoints.
//
// The route holder AIpts publishes its waypoints and tuning values for every driver of the app
// when it starts (one route at a time: the holder that starts last wins). A driver, bikeAI1 or
// bikeAIv2, writes its Motorbike's throttle and steering: it rides straight on, and when it comes
// within a radius of its target waypoint it turns until its heading matches that waypoint's,
// snaps to it and straightens out over the next 0.8 s. Stuck bikes are turned by heading jumps.
//
// Headings are world yaw angles as the engine reports them (0 to 360) and are compared as plain
// numbers, without wrapping round: a bike heading 350 that must head 10 turns the long way.
#include <cstdint>
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

class App;
class Motorbike;

// The route every driver of the app reads; a new app starts with none.
struct AIptsRoute {
  std::vector<ObjectRef> AI_points;
  int size = 0;
  float static_turnPoints_offset = 0;
  float static_time_to_recover_MIN = 0;
  float static_time_to_recover_MAX = 0;
  float staticDistanceFindFromPoint = 0;
};

class AIpts : public Component {
 public:
  float turnPoints_offset = 7;    // half-width of the random square a stuck bike re-aims into
  float time_to_recover_MIN = 0;  // bounds of the re-aim period, seconds
  float time_to_recover_MAX = 0;
  float distanceFindFromPoint = 0;        // a waypoint counts as reached within this distance
  std::vector<ObjectRef> AI_points_give;  // the waypoints in route order (position, heading, tag)

  // The app's published route.
  static AIptsRoute& route(App& app);

  void start() override;
  static void describe(TypeBuilder<AIpts>& t);
};

// What both drivers share: their state, the route lookups and the straightening chain.
class BikeDriver : public Component {
 public:
  Ref<Motorbike> bikeControl;
  int index = 0;  // target waypoint
  float turnPoints_offset = 7;
  float time_to_recover_MIN = 0;
  float time_to_recover_MAX = 0;
  float distanceFindFromPoint = 25;
  float distance = 0;            // to the target waypoint, at the last check
  int count = 0;                 // frames
  bool check_direction = false;  // turning towards the heading of the waypoint just reached
  Vec3 vold;                     // where the stuck detector last saw the bike move from
  Vec3 vnew;

  void straight();
  void straight2();
  void straight3();

 protected:
  // Random cruising throttle; random engine power and forward speed limit up to `maxLimit`.
  void randomThrottle();
  void randomPowerAndLimit(float maxLimit);
  void copyRoute();
  // The common start; the caller then takes the route values its own way.
  bool startDriving();
  // The waypoint `i` of the route, or null (reported once) when there is none.
  GameObject* waypoint(int i);
  // The waypoint before the target; the last one while the target is the first.
  GameObject* reachedWaypoint();
  int nextIndex() const;
  Motorbike* bike();
  void snapTo(float yaw);
  float yaw() const;
  // Where each version clears its turn flag in the chain.
  virtual bool clearsFlagInStraight() const = 0;

  template <class T>
  static void describeDriver(TypeBuilder<T>& t);

 private:
  bool reportedRoute_ = false;  // route faults are told once per driver
  bool reportedBike_ = false;
};

class bikeAI1 : public BikeDriver {
 public:
  int flag_vold = 0;  // stuck checks that found the bike stuck

  void start() override;
  void update() override;
  void init_values() { copyRoute(); }
  // The target is the last waypoint of the route.
  bool getIndex();
  // Turns the bike towards a random point near its target, then does it again after a random
  // recovery period, without end.
  void dont_change_my_rot();
  static void describe(TypeBuilder<bikeAI1>& t);

 protected:
  bool clearsFlagInStraight() const override { return true; }
};

class bikeAIv2 : public BikeDriver {
 public:
  void start() override;
  void update() override;
  static void describe(TypeBuilder<bikeAIv2>& t);

 protected:
  bool clearsFlagInStraight() const override { return false; }
};

void registerBikeAiTypes(TypeRegistry& registry);

}  // namespace mr
