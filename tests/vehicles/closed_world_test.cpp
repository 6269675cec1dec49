// The world is closed where the land meets the water: the south land is solid from its grass down
// past the river bed, the sea's floor meets the river's, and each bridge's parapet stands on its
// deck. A vehicle goes into the water (and the level ends there), never under the land; on a
// bridge it is stopped by the parapet.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

// The bridges' decks fall from the south bank (0 at z 274) to the north bank (-3.25 at z 306).
float deckAt(float z) {
  return -3.25f * (z - 274) / 32;
}

TEST(ClosedWorld, NoGapUnderTheBanksOrTheBridgeParapets) {
  struct Ray {
    const char* what;
    Vec3 from, direction;
    float within;  // metres to the bank or the parapet
  };
  const Ray rays[] = {
      {"the river, just over its bed, towards the south land", {40, -6.8f, 286}, {0, 0, -1}, 6.5f},
      {"the river, under its surface, towards the south land", {-150, -4.5f, 284}, {0, 0, -1}, 4.5f},
      {"the river, over its bed, towards the north bank", {120, -6.8f, 290}, {0, 0, 1}, 10.5f},
      {"the sea, over its floor, towards the south land", {-500, -4.6f, 290}, {0, 0, -1}, 10.5f},
      {"the river's mouth, over its bed, towards the sea's floor", {-290, -6.9f, 290}, {-1, 0, 0}, 10.5f},
      {"the village bridge, a wheel over its deck, west", {0, deckAt(290) + 0.25f, 290}, {-1, 0, 0}, 5.5f},
      {"the village bridge, a wheel over its deck, east", {0, deckAt(290) + 0.25f, 290}, {1, 0, 0}, 5.5f},
      {"the east bridge, a wheel over its deck, west", {224, deckAt(296) + 0.25f, 296}, {-1, 0, 0}, 5.5f},
      {"the east bridge, a door's height over its deck, east",
       {224, deckAt(284) + 0.9f, 284},
       {1, 0, 0},
       5.5f},
  };
  PlayedLevel p(1);
  for (const Ray& ray : rays) {
    const std::optional<RaycastHit> hit = Physics::of(p.app()).raycast(ray.from, ray.direction, 40);
    if (!hit) {
      ADD_FAILURE() << ray.what << ": open";
      continue;
    }
    EXPECT_LT(hit->distance, ray.within) << ray.what << ": the ray went on to " << hit->object->name();
  }
}

// Steered hard into the village bridge's parapet, the van stays on the deck: no crash, no fall.
TEST(ClosedWorld, TheBridgeParapetHoldsTheVanOnTheDeck) {
  PlayedLevel p(1);
  GameObject& van = p.object("PlayerCar");
  // Setting up: the van on Main Street short of the bridge, facing north across the river.
  van.setPosition({0, 1, 272});
  van.setRotation(Quat::euler({0, 0, 0}));
  ASSERT_TRUE(placeOnGround(van));
  p.seconds(1);
  p.hold("Gas");
  p.seconds(2.6);
  ASSERT_GT(van.position().z, 280);
  p.hold("SteerRight");  // onto the east parapet, over the water
  float lowest = 100;
  for (int frame = 0; frame < 4 * 30; ++frame) {
    p.frames(1);
    if (van.position().z > 281 && van.position().z < 299)
      lowest = std::min(lowest, van.position().y - deckAt(van.position().z));
  }
  p.letGo("SteerRight");
  p.letGo("Gas");
  EXPECT_FALSE(GameManager::Instance().gameover)
      << "the van went into the river at (" << van.position().x << ", " << van.position().y << ", "
      << van.position().z << ")";
  EXPECT_LT(std::abs(van.position().x), 5) << "off the deck";
  EXPECT_GT(van.position().x, 2.5f) << "it never reached the parapet";
  EXPECT_GT(lowest, 0) << "under the deck";
}

// The scenery a van can run into is solid: a ray at the height of each kind's solid part, from 6 m
// away, meets it (trees, lamp posts, signs, cows, fence posts, parked cars and the windmill were
// drawn only, and the van drove through them).
TEST(ClosedWorld, TheScenerysTreesLampsSignsCowsFencesAndParkedCarsAreSolid) {
  struct Prop {
    const char* name;
    float height;  // over the prop's foot, through its solid part
  };
  const Prop props[] = {
      {"World/Countryside/Trees/WestTree0", 1.0f},   {"World/Village/LampW0", 1.0f},
      {"World/Village/VillageSign", 1.0f},           {"World/Countryside/WestFarm/Cow0", 1.1f},
      {"World/Countryside/WestFarm/FenceA", 0.5f},   {"World/Village/ParkedCar1", 0.6f},
      {"World/Countryside/WestFarm/Windmill", 2.0f},
  };
  PlayedLevel p(1);
  for (const Prop& prop : props) {
    const Vec3 foot = p.object(prop.name).position();
    for (const Vec3 towards : {Vec3{-1, 0, 0}, Vec3{0, 0, -1}}) {
      const Vec3 from = foot + Vec3{0, prop.height, 0} - towards * 6.0f;
      const std::optional<RaycastHit> hit = Physics::of(p.app()).raycast(from, towards, 6.5f);
      EXPECT_TRUE(hit.has_value()) << prop.name << " lets a ray through from (" << from.x << ", " << from.z
                                   << ")";
    }
  }
}

}  // namespace
}  // namespace mr::test
