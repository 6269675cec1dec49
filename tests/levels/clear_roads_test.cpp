// The roads are free to drive: no solid piece of the world stands on a road, and level 2's van
// drives out of the hill farm's yard through the gap in its wall and down the ramp, on its
// on-screen controls, along either edge of the road as well as down its middle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

// A piece of the world that is not its land (the hills, their ramps and walls, the banks): a house, a
// fence, a tree, a sign, a lamp, a parked car.
bool worldProp(const GameObject* o) {
  for (; o && o->parent(); o = o->parent())
    if (o->parent()->name() == "World" && !o->parent()->parent()) return o->name() != "Land";
  return false;
}
bool worldPiece(const GameObject* o) {
  for (; o; o = o->parent())
    if (o->name() == "World" && !o->parent()) return true;
  return false;
}

// Down every road's centre line, a quarter metre apart, and a metre and a half to each side: no solid
// prop is the first thing under a point 2.5 m over the road (its ground may rise into a ramp at an
// end); and along the centre line, where it runs level, nothing solid of the world, its land
// included, stands between one point and the next at wheel and body height.
TEST(ClearRoads, NoSolidPieceOfTheWorldStandsOnARoad) {
  PlayedLevel p(1);
  Physics& physics = Physics::of(p.app());
  GameObject& roads = p.object("World/Roads");
  std::vector<std::string> blocked;
  int roadsChecked = 0;
  for (const ObjectRef& ref : roads.children()) {
    GameObject* road = ref.get();
    if (!road || !road->activeInHierarchy() || road->lossyScale().y > 0.1f) continue;  // walls, not roads
    ++roadsChecked;
    const Vec3 s = road->lossyScale();
    const float half = (s.z - s.x * 0.5f) / 2;  // the strip reaches a quarter width past each end
    const Vec3 f = road->forward(), r = road->right(), c = road->position();
    const float surface = c.y - 0.02f;
    auto groundAt = [&](const Vec3& at) -> std::optional<RaycastHit> {
      return physics.raycast({at.x, surface + 2.5f, at.z}, {0, -1, 0}, 40);
    };
    for (float side : {-1.5f, 0.0f, 1.5f}) {
      for (float t = -half; t <= half; t += 0.25f) {
        const Vec3 at = c + f * t + r * side;
        const auto hit = groundAt(at);
        if (hit && hit->point.y > surface + 0.1f && worldProp(hit->object.get())) {
          blocked.push_back(road->name() + ": " + hit->object.get()->path() + " at (" + std::to_string(at.x) +
                            ", " + std::to_string(at.z) + ")");
          break;
        }
      }
    }
    for (float t = -half; t + 2 <= half; t += 2) {
      const Vec3 a = c + f * t, b = c + f * (t + 2);
      const auto ga = groundAt(a), gb = groundAt(b);
      if (!ga || !gb || std::abs(ga->point.y - gb->point.y) > 0.05f)
        continue;  // a slope: the rays above cover it
      for (float height : {0.4f, 1.0f}) {
        const Vec3 from{a.x, ga->point.y + height, a.z};
        const auto hit = physics.raycast(from, f, 2);
        if (hit && worldPiece(hit->object.get())) {
          blocked.push_back(road->name() + ": " + hit->object.get()->path() + " across it at (" +
                            std::to_string(hit->point.x) + ", " + std::to_string(hit->point.z) + ")");
          break;
        }
      }
    }
  }
  EXPECT_GT(roadsChecked, 20);
  EXPECT_TRUE(blocked.empty()) << blocked.size() << " blocked, the first: " << blocked.front();
}

// Level 2 from its start: the player's hands steer the van into the lane (the road's middle or one
// of its painted edges) on the hilltop, then hold it there aimed five degrees out towards the side,
// as a player drifting to the edge does, through the gap and on down the ramp.
TEST(ClearRoads, TheVanDrivesOutOfTheHillFarmYardAlongEitherEdgeOfTheRoad) {
  // the hill farm's road runs south down x = 86, its top edge at z = 42, its foot at z = -101
  for (const float lane : {-3.0f, 0.0f, 3.0f}) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    PlayedLevel p(2);
    GameObject& van = p.object("PlayerCar");
    Hands hands(p, Hands::carControls());
    const float x = 86 + lane;
    const float out = lane < 0 ? -1.0f : lane > 0 ? 1.0f : 0.0f;
    struct Leg {
      Vec3 to;
      float kmh;
    };
    const Leg legs[] = {
        {{80, 0, 56}, 15}, {{x, 0, 50}, 15}, {{x + out * 2.1f, 0, 26}, 20}, {{x, 0, -20}, 30}};
    for (const Leg& leg : legs) {
      int frames = 0;
      auto gap = [&] { return std::hypot(leg.to.x - van.position().x, leg.to.z - van.position().z); };
      for (; gap() > 4 && frames < 30 * 30; ++frames) {
        hands.towards(leg.to, leg.kmh);
        p.frames(1);
      }
      ASSERT_LE(gap(), 4) << "the van stood at (" << van.position().x << ", " << van.position().y << ", "
                          << van.position().z << ") short of (" << leg.to.x << ", " << leg.to.z << ")";
    }
    EXPECT_LT(van.position().y, 27.85f - 8) << "down the ramp, not off its side";
    EXPECT_GT(van.position().y, 27.85f - 16);
    EXPECT_GT(van.up().y, 0.95f) << "on its wheels";
  }
}

}  // namespace
}  // namespace mr::test
