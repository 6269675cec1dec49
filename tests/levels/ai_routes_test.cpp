// The computer's vehicles drive their rounds on the world's roads: every leg of every route (an
// enemy's, the traffic's, a rival bike's), from where its vehicle starts round to its first point
// again, runs over a road or a track (a boat's over water) and through nothing solid. A leg straight through
// a hill, a building or a wall keeps the vehicle pushing against it for the rest of the level; one across a
// field or the river leaves the roads the level is played on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/level_table.h"
#include "missions/level_view.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "tests/missions/gameplay_fixture.h"
#include "vehicles/bike_ai.h"

namespace mr::test {
namespace {

struct Route {
  std::string name;           // the vehicle or the route holder
  std::vector<Vec3> points;   // in driving order; the last leg runs back to the first
  std::optional<Vec3> start;  // where its vehicle sets off to the first, when not on a point
  bool afloat = false;        // a boat's round, over water
};

// Something that drives itself (another car of the round, a bike) is no part of the world a route
// must keep clear of.
bool drives(const GameObject* o) {
  for (; o; o = o->parent())
    if (const auto* body = o->getComponent<RigidBody>(); body && !body->isKinematic()) return true;
  return false;
}

// The first solid thing of the world on the straight line from `a` to `b`, if any.
std::optional<RaycastHit> solidBetween(Physics& physics, Vec3 a, const Vec3& b) {
  const Vec3 d = b - a;
  float left = length(d);
  const Vec3 dir = d * (1 / left);
  while (left > 0.01f) {
    const auto hit = physics.raycast(a, dir, left);
    if (!hit) return std::nullopt;
    if (!drives(hit->object.get())) return hit;
    a = hit->point + dir * 0.05f;
    left -= hit->distance + 0.05f;
  }
  return std::nullopt;
}

bool onPiece(const MapPiece& p, float x, float z) {
  const float a = p.angle * 3.14159265f / 180, dx = x - p.centre.x, dz = z - p.centre.y;
  const float across = dx * std::cos(a) + dz * std::sin(a), along = -dx * std::sin(a) + dz * std::cos(a);
  return std::abs(across) <= p.size.x / 2 && std::abs(along) <= p.size.y / 2;
}

bool onWater(const std::vector<const Water*>& waters, float x, float z) {
  for (const Water* w : waters)
    if (w->surfaceAt(x, z)) return true;
  return false;
}

std::vector<const Water*> watersOf(GameObject& world) {
  std::vector<const Water*> out;
  std::vector<GameObject*> todo{&world};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    for (const ObjectRef& c : o->children())
      if (GameObject* child = c.get()) todo.push_back(child);
    if (const auto* w = o->getComponent<Water>()) out.push_back(w);
  }
  return out;
}

bool onRoad(const std::vector<MapPiece>& pieces, float x, float z) {
  for (const MapPiece& p : pieces)
    if ((p.layer == MapLayer::Road || p.layer == MapLayer::Track || p.layer == MapLayer::Paved) &&
        onPiece(p, x, z))
      return true;
  return false;
}

std::vector<Route> routesOf(GameObject& content) {
  std::vector<Route> out;
  std::vector<GameObject*> todo{&content};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    for (const ObjectRef& c : o->children())
      if (GameObject* child = c.get()) todo.push_back(child);
    if (const auto* ai = o->getComponent<AiDriver>()) {
      Route r{o->name(), {}, std::nullopt, o->getComponent<Buoyancy>() != nullptr};
      bool chases = false;
      for (const ObjectRef& w : ai->waypoints)
        if (const GameObject* p = w.get()) {
          chases = chases || p->getComponent<RigidBody>();  // it hunts a vehicle, wherever that drives
          r.points.push_back(p->position());
        }
      if (chases || r.points.empty()) continue;
      // It sets off from where it stands (on its first point, or short of the point it heads for).
      const Vec3 start = o->position();
      bool onAPoint = false;
      for (const Vec3& p : r.points)
        onAPoint = onAPoint || std::hypot(start.x - p.x, start.z - p.z) <= ai->reachRadius;
      if (!onAPoint) {
        const std::size_t first = static_cast<std::size_t>(ai->index) % r.points.size();
        std::rotate(r.points.begin(), r.points.begin() + static_cast<std::ptrdiff_t>(first), r.points.end());
        r.start = Vec3{start.x, r.points.front().y, start.z};
      }
      out.push_back(r);
    }
    if (const auto* bikes = o->getComponent<AIpts>()) {
      Route r{o->name(), {}, std::nullopt};
      for (const ObjectRef& w : bikes->AI_points_give)
        if (const GameObject* p = w.get()) r.points.push_back(p->position());
      out.push_back(r);
    }
  }
  return out;
}

TEST(AiRoutes, EveryLegRunsOnTheRoadsAndThroughNothingSolid) {
  int routes = 0;
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene s(n);
    s.frames(1);
    Physics& physics = Physics::of(s.app());
    const std::vector<MapPiece> pieces = mapPieces(*s.world().find("World"));
    const std::vector<const Water*> waters = watersOf(*s.world().find("World"));
    for (const Route& r : routesOf(*s.world().find("Level" + std::to_string(n)))) {
      ++routes;
      ASSERT_GE(r.points.size(), 2u) << r.name;
      std::vector<std::pair<Vec3, Vec3>> legs;
      if (r.start) legs.emplace_back(*r.start, r.points.front());
      for (std::size_t i = 0; i < r.points.size(); ++i)
        legs.emplace_back(r.points[i], r.points[(i + 1) % r.points.size()]);
      for (std::size_t i = 0; i < legs.size(); ++i) {
        const auto [a, b] = legs[i];
        const std::string leg = r.name + "'s leg " + std::to_string(i) + " from (" +
                                std::to_string(int(a.x)) + ", " + std::to_string(int(a.z)) + ") to (" +
                                std::to_string(int(b.x)) + ", " + std::to_string(int(b.z)) + ")";
        // at a car's bumper and at its roof
        for (const float up : {0.6f, 1.6f})
          if (const auto hit = solidBetween(physics, a + Vec3{0, up, 0}, b + Vec3{0, up, 0}))
            ADD_FAILURE() << leg << " runs into " << hit->object->name() << " at (" << hit->point.x << ", "
                          << hit->point.z << ")";
        // and every 2 m over a road or a track, with the ground under the wheels (a boat's over water)
        const int steps = std::max(1, static_cast<int>(length(b - a) / 2));
        for (int k = 0; k <= steps; ++k) {
          const Vec3 p = a + (b - a) * (static_cast<float>(k) / steps);
          if (r.afloat) {
            if (!onWater(waters, p.x, p.z)) {
              ADD_FAILURE() << leg << " leaves the water at (" << p.x << ", " << p.z << ")";
              break;
            }
            continue;
          }
          const auto ground = solidBetween(physics, p + Vec3{0, 1.6f, 0}, p - Vec3{0, 1.6f, 0});
          if (!ground || !onRoad(pieces, p.x, p.z)) {
            ADD_FAILURE() << leg << " leaves the roads at (" << p.x << ", " << p.z << ")"
                          << (ground ? "" : ", over no ground");
            break;
          }
        }
      }
    }
  }
  // the enemies' rounds of eight levels, level 5's barrel truck, the two bike courses
  EXPECT_GE(routes, 25);
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

// Level 5's barrel truck drives its round in sight of the lane for the whole level, never pushing
// against anything: its route once ran it into the mill hill, where it stood for the rest of the
// level.
TEST(AiRoutes, LevelFivesBarrelTruckKeepsDrivingItsRound) {
  GameplayScene s(5);
  GameObject& truck = s.object("BarrelTruck");
  const auto& route = truck.getComponent<AiDriver>()->waypoints;
  std::vector<bool> passed(route.size(), false);
  Vec3 last = truck.position();
  for (int second = 3; second <= 54; second += 3) {
    s.seconds(3);
    const Vec3 now = truck.position();
    EXPECT_GT(length(now - last), 5) << "the truck stood at (" << now.x << ", " << now.z << ") at " << second
                                     << " s";
    last = now;
    for (std::size_t i = 0; i < route.size(); ++i)
      if (const GameObject* p = route[i].get();
          p && std::hypot(now.x - p->position().x, now.z - p->position().z) < 12)
        passed[i] = true;
  }
  EXPECT_GE(std::count(passed.begin(), passed.end(), true), 6)
      << "of the " << route.size() << " points of its round";
}

}  // namespace
}  // namespace mr::test
