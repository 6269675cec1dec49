// Sounds that follow motion: an engine's pitch from the object's speed, and a thud on a hard
// contact, louder the harder, none for a soft one.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/audio/motion_sounds.h"
#include "tests/platform/physics/physics_fixture.h"

namespace mr {
namespace {

// Moves objects frame by frame and checks the sound that results: the pitch an engine sets on its
// source, and the volume of a thud at the moment it plays. The engine test shifts the car by hand,
// with no physics, so its speed comes from the change of position. The drop tests let a box fall
// in a physics world and record each play notice together with the thud's volume.
TEST(EngineSound, ItsPitchFollowsTheSpeedAndIgnoresJumps) {
  test::TestApp t;
  GameObject& car = t.world().create("Car", nullptr, false);
  auto& source = car.addComponent<AudioSource>();
  source.setLoop(true);
  auto& engine = car.addComponent<EngineSound>();
  engine.topSpeed = 100;
  car.setActive(true);
  const double dt = 1.0 / 30;
  auto driveAt = [&](float kmh, double seconds) {
    // The added 0.5 rounds to the nearest frame count, since 3 / (1.0 / 30) may come out just
    // under 90.
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5); ++i) {
      car.setPosition(car.position() + Vec3{0, 0, kmh / 3.6f * static_cast<float>(dt)});
      t.app->frame(dt);
    }
  };
  driveAt(0, 1);
  EXPECT_FLOAT_EQ(source.pitch(), engine.idlePitch);
  struct Case {
    // Pitch runs from 0.7 at rest to 2.2 at topSpeed: 50 of 100 km/h gives 1.45. At 200 the pitch
    // stays at 2.2 while speed still reports 200.
    float kmh, pitch;
  } cases[] = {{50, 0.7f + 1.5f * 0.5f}, {100, 2.2f}, {200, 2.2f}, {0, 0.7f}};
  for (const Case& c : cases) {
    driveAt(c.kmh, 3);
    EXPECT_NEAR(source.pitch(), c.pitch, 0.01f) << c.kmh << " km/h";
    EXPECT_NEAR(engine.speed(), c.kmh, 0.5f);
  }
  car.setPosition({0, 0, 5000});  // put somewhere else, not driven there
  t.app->frame(dt);
  EXPECT_NEAR(source.pitch(), 0.7f, 0.01f);
}

struct Drop : ::testing::Test {
  test::PhysicsWorld w;
  std::vector<std::string> heard;
  AudioSource* thud = nullptr;
  void SetUp() override {
    w.ground();
    w.app().notices().subscribe([this](const Notice& n) {
      if (n.type != "audio") return;
      std::string action;
      for (const auto& [k, v] : n.fields)
        if (k == "action") action = v.asString();
      // The volume is read while the notice is delivered, so it is the one set for this impact. No
      // play may arrive before drop has set thud.
      if (action == "play") heard.push_back("play at " + std::to_string(thud->volume()).substr(0, 4));
    });
  }
  void drop(float height) {
    GameObject& box = w.body("Box", {0, height + 0.5f, 0});
    thud = &w.world().create("Thud", &box).addComponent<AudioSource>();
    thud->setClip("thud");
    box.addComponent<ImpactSound>().source = thud;
    // The frames must cover the fall, about 1.3 s from 8 m, and the rest on the ground afterwards,
    // which must not thud again.
    w.frames(150);
  }
};

TEST_F(Drop, AHardLandingThudsOnce) {
  drop(8);  // about 12.5 m/s when it lands
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "play at 0.90");  // 0.35 + 0.65 * (12.5 - 4) / (14 - 4)
}

TEST_F(Drop, ASoftOneIsSilent) {
  drop(0.4f);  // under 3 m/s
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace mr
