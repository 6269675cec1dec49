// The milk van driven into the river or the sea on its gas pedal: water is no road for it, so the
// level ends as a crash, as it does on any other forbidden surface, instead of the van sitting on
// the river bed while the clock runs out.
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

struct Shore {
  const char* what;
  Vec3 at;        // where the van stands, facing the water
  float heading;  // degrees, 0 along +z
};

const Shore kShores[] = {
    {"the river from the south bank", {40, 1, 268}, 0},
    {"the river from the north bank", {60, -2, 312}, 180},
    {"the sea from the north bank", {-288, -2, 400}, -90},
};

TEST(IntoTheWater, EndsTheLevelAsACrash) {
  for (const Shore& s : kShores) {
    PlayedLevel p(1);
    GameObject& van = p.object("PlayerCar");
    // Setting up: the van on the bank, a few metres from the water.
    van.setPosition(s.at);
    van.setRotation(Quat::euler({0, s.heading, 0}));
    ASSERT_TRUE(placeOnGround(van)) << s.what;
    p.seconds(1);
    GameManager& gm = GameManager::Instance();
    ASSERT_FALSE(gm.gameover) << s.what;

    p.hold("Gas");  // let go by the crash, which puts the controls away
    for (int frame = 0; frame < 8 * 30 && !gm.gameover; ++frame) p.frames(1);

    EXPECT_TRUE(gm.gameover) << s.what << ": the van is at (" << van.position().x << ", " << van.position().y
                             << ", " << van.position().z << ")";
    EXPECT_TRUE(gm.falling) << s.what;
    EXPECT_EQ(gm.popcheck, 1) << s.what;
  }
}

// Driving along the river bank, and over the bridge above the river, is no crash.
TEST(IntoTheWater, TheBridgeAndTheBankAreNoCrash) {
  PlayedLevel p(1);
  GameObject& van = p.object("PlayerCar");
  van.setPosition({0, 1, 262});
  van.setRotation(Quat::euler({0, 0, 0}));
  ASSERT_TRUE(placeOnGround(van));
  p.seconds(1);
  Hands hands(p, Hands::carControls());
  for (int frame = 0; frame < 12 * 30 && van.position().z < 318; ++frame) {
    hands.towards({0, 0, 330}, 30);
    p.frames(1);
  }
  EXPECT_GT(van.position().z, 318) << "the van did not get over the bridge";
  EXPECT_FALSE(GameManager::Instance().gameover);
}

}  // namespace
}  // namespace mr::test
