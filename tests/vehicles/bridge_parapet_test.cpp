// The milk van driven at 70 km/h (and 110) into a bridge's parapet, its gas held and its wheel turned into
// the wall: the 1.1 m wall stops it or turns it along the deck, and it stays on the bridge instead of riding
// over the wall into the river (which ends the level as a crash).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

struct Bridge {
  const char* name;
  float x;  // the middle of its deck, 10 m wide
};
constexpr Bridge kVillage{"the village bridge", 0}, kEast{"the east bridge", 224};
constexpr float kHalfDeck = 5;
// the deck leaves the south bank's edge at 0 and comes down 3.25 m to the north bank, past its edge
constexpr float kRiverSouth = 280, kRiverNorth = 300, kDeckNorth = 306, kDeckDrop = -3.25f;

struct Case {
  Bridge bridge;
  int side;       // the parapet: -1 the west one, +1 the east one
  float z;        // where on it the van is aimed
  float heading;  // degrees, the van's way there (0 north, 90 east)
  float kmh;      // about how fast it gets there: 70, or 110 from a longer run-up
};

const Case kCases[] = {
    // from the south bank, on the level and onto the deck where it leaves the bank
    {kVillage, +1, 292, 10, 70},
    {kVillage, +1, 285, 45, 70},
    {kVillage, -1, 292, -10, 70},
    {kVillage, -1, 285, -45, 70},
    {kEast, +1, 292, 10, 70},
    {kEast, +1, 290, 30, 70},
    {kEast, -1, 292, -10, 70},
    {kVillage, +1, 285, 45, 110},
    {kVillage, -1, 285, -45, 110},
    {kEast, +1, 292, 10, 110},
    {kEast, +1, 290, 30, 110},
    // from the north bank, climbing the deck
    {kVillage, +1, 292, 170, 70},
    {kVillage, -1, 298, -135, 70},
    {kEast, -1, 292, -170, 70},
    {kEast, +1, 298, 135, 70},
    {kVillage, +1, 292, 170, 110},
    {kEast, +1, 298, 135, 110},
};

std::string describe(const Case& c) {
  return std::string(c.bridge.name) + (c.side < 0 ? ", west" : ", east") + " parapet at z " +
         std::to_string(static_cast<int>(c.z)) + ", heading " + std::to_string(static_cast<int>(c.heading)) +
         " at " + std::to_string(static_cast<int>(c.kmh)) + " km/h";
}

TEST(BridgeParapet, KeepsTheVanOnTheDeck) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(describe(c));
    PlayedLevel p(7);
    GameObject& van = p.object("PlayerCar");
    const float h = c.heading * kDegToRad;
    const Vec3 way{std::sin(h), 0, std::cos(h)};
    const float wallX = c.bridge.x + c.side * kHalfDeck;
    const Vec3 wall{wallX, 0, c.z};
    // Setting up: the van at rest on the ground, its run-up short of the wall, facing it.
    const float runUp = c.kmh > 90 ? 150 : 65;
    van.setPosition({wall.x - way.x * runUp, 5, wall.z - way.z * runUp});
    van.setRotation(Quat::euler({0, c.heading, 0}));
    ASSERT_TRUE(placeOnGround(van));
    p.seconds(1);

    GameManager& gm = GameManager::Instance();
    Hands hands(p, Hands::carControls());
    const Vec3 beyond = wall + way * 20;  // the hands keep steering through the wall
    float atWall = 0;                     // km/h as it came within a van's length of the wall
    int afterwards = -1;                  // frames since it got there
    float widest = 0;                     // its centre's farthest from the deck's middle over the river
    float lowest = 1e9f;                  // and its least height over the deck there
    for (int frame = 0; frame < 12 * 30 && afterwards < 4 * 30 && !gm.gameover; ++frame) {
      hands.towards(beyond, c.kmh + 30);
      p.frames(1);
      const Vec3 at = van.position();
      const float off = std::abs(at.x - wallX);
      if (afterwards < 0 && off < 3.5f) atWall = hands.speed();
      // against it: a van square to the wall stands 1 m off it, one at 45 degrees 2.3 m
      if (afterwards >= 0 || off < 2.5f) ++afterwards;
      if (at.z > kRiverSouth && at.z < kRiverNorth) {
        widest = std::max(widest, std::abs(at.x - c.bridge.x));
        lowest = std::min(lowest, at.y - kDeckDrop * (at.z - kRiverSouth) / (kDeckNorth - kRiverSouth));
      }
    }
    const Vec3 at = van.position();
    ASSERT_GE(afterwards, 0) << "the van never reached the wall; it is at (" << at.x << ", " << at.y << ", "
                             << at.z << ")";
    EXPECT_GT(atWall, c.kmh - 6) << "km/h at the wall";
    EXPECT_FALSE(gm.gameover) << "it went into the river; last at (" << at.x << ", " << at.y << ", " << at.z
                              << ")";
    EXPECT_LE(widest, kHalfDeck) << "its middle left the deck over the river";
    EXPECT_GT(lowest, 0.5f) << "it sank through the deck";
    EXPECT_GT(van.up().y, 0.9f) << "on its side";
  }
}

// Driven back south, the deck brings the van up onto the south bank level with its edge, where a
// deck that came out of the ground below the edge stopped it dead against a step.
TEST(BridgeParapet, TheDeckTakesTheVanBackUpOntoTheSouthBank) {
  for (const Bridge& b : {kVillage, kEast}) {
    SCOPED_TRACE(b.name);
    PlayedLevel p(7);
    GameObject& van = p.object("PlayerCar");
    // Setting up: the van on the north bank's road, facing the bridge.
    van.setPosition({b.x, -2, 325});
    van.setRotation(Quat::euler({0, 180, 0}));
    ASSERT_TRUE(placeOnGround(van));
    p.seconds(1);
    Hands hands(p, Hands::carControls());
    float slowest = 1e9f;  // km/h once it is up to speed
    for (int frame = 0; frame < 12 * 30 && van.position().z > 260; ++frame) {
      hands.towards({b.x, 0, 200}, 40);
      p.frames(1);
      if (van.position().z < 310) slowest = std::min(slowest, hands.speed());
    }
    EXPECT_LT(van.position().z, 260) << "stopped at z " << van.position().z;
    EXPECT_GT(slowest, 30) << "km/h";
    EXPECT_FALSE(GameManager::Instance().gameover);
  }
}

}  // namespace
}  // namespace mr::test
