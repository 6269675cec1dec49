// Level 12's enemies are boats afloat in the harbour, cruising their round; the player's ship, on its
// lever and its steering buttons, rams them, and each ram drains the boat's health bar by the ship's
// speed until the boat stops dead and goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "missions/chase.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

constexpr float kWater = -4.2f;  // the harbour's surface
constexpr int kFirstBar = 19;    // level 12's enemies have bars 19 to 23

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

std::string enemy(int k) {
  return "Enemy12_" + std::to_string(k);
}

TEST(EnemyBoats, FloatAtTheWaterAndCruiseTheirRoundOfTheHarbour) {
  PlayedLevel p(12);
  p.seconds(6);  // the level's opening view: everyone held still until it is over
  Vec3 from[5];
  for (int k = 1; k <= 5; ++k) from[k - 1] = p.object(enemy(k)).position();
  p.seconds(12);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(enemy(k));
    GameObject& boat = p.object(enemy(k));
    const auto* floats = boat.getComponent<Buoyancy>();
    ASSERT_NE(floats, nullptr);
    EXPECT_TRUE(floats->inWater());
    // its hull (the collider's bottom at the origin) in the water at about its draft
    EXPECT_NEAR(boat.position().y, kWater - floats->draft, 0.25f);
    EXPECT_GT(boat.up().y, 0.97f) << "level on the water";
    EXPECT_GT(length(flat(boat.position() - from[k - 1])), 25) << "it cruises its round";
    EXPECT_LT(boat.getComponent<CarController>()->speed(), 35) << "slower than the ship's full ahead";
  }
}

// The player's hands on the ship: the lever, and the steering buttons held towards a point.
class Helm {
 public:
  explicit Helm(PlayedLevel& p) : p_(p), ship_(p.object("Ship")) {}
  ~Helm() { steer(false, false); }

  void lever(float value) {
    lever_ = value;
    EXPECT_EQ(UiInput::of(p_.app()).setSlider(p_.object("Lever"), value).refused, "");
  }
  // Steers at where `boat` is heading, for at most `seconds` or until `done`: full ahead when it
  // lies ahead, slow ahead while it is well off to a side, and, when it is close by to a side (inside
  // the ship's turning circle, where the ship would only go round it), straight on for a moment
  // to open the distance before turning back at it.
  template <class Done>
  void chase(GameObject& boat, Done done, double seconds) {
    int runOut = 0;
    for (int f = 0; f < seconds * 30 && !done(); ++f) {
      const float gap = length(flat(boat.position() - ship_.position()));
      const Vec3 ahead =
          boat.position() + flat(boat.getComponent<RigidBody>()->velocity()) * std::min(gap / 14.0f, 3.0f);
      const Vec3 local = ship_.inverseTransformDirection(ahead - ship_.position());
      const float angle = std::atan2(local.x, local.z) * kRadToDeg;
      if (runOut == 0 && std::abs(angle) > 60 && gap < 20) runOut = 60;
      float band = std::abs(angle) > 50 ? 0.35f : 0.1f;
      if (runOut > 0) {
        --runOut;
        band = 0.1f;
        steer(false, false);
      } else {
        steer(angle<-3, angle> 3);
      }
      if (band != lever_) lever(band);
      p_.frames(1);
    }
  }
  // Full ahead at the boat until a ram takes some of its bar; backed off on the reverse band first
  // when `backOff` (the ship pushing a boat along does not ram it again).
  void ram(GameObject& boat, Image& bar, bool backOff, float* speedAtRam = nullptr) {
    if (backOff) {
      steer(false, false);
      lever(0.75f);
      p_.seconds(2.5);
    }
    lever(0.1f);
    const float before = bar.fillAmount();
    const CarController& engine = *ship_.getComponent<CarController>();
    chase(
        boat,
        [&] {
          if (speedAtRam) *speedAtRam = engine.speed();
          return bar.fillAmount() < before;
        },
        45);
  }
  GameObject& ship() { return ship_; }

 private:
  void steer(bool l, bool r) {
    if (l != left_) l ? p_.hold("SteerLeft") : p_.letGo("SteerLeft");
    if (r != right_) r ? p_.hold("SteerRight") : p_.letGo("SteerRight");
    left_ = l;
    right_ = r;
  }
  PlayedLevel& p_;
  GameObject& ship_;
  bool left_ = false, right_ = false;
  float lever_ = 0.5f;
};

Image& barOf(PlayedLevel& p, int k) {
  return *p.object("Bar" + std::to_string(kFirstBar + k - 1)).getComponent<Image>();
}

TEST(EnemyBoats, TheShipOnItsLeverRamsABoatAndDrainsItsBarUntilItGoes) {
  PlayedLevel p(12);
  p.seconds(5);
  Helm helm(p);
  GameObject& boat = p.object(enemy(1));
  Image& bar = barOf(p, 1);
  ASSERT_FLOAT_EQ(bar.fillAmount(), 1);
  float speedAtRam = 0;
  helm.ram(boat, bar, false, &speedAtRam);
  ASSERT_LT(bar.fillAmount(), 1) << "the ship never reached the boat; it is "
                                 << length(flat(boat.position() - helm.ship().position())) << " m away";
  EXPECT_NEAR(bar.fillAmount(), 1 - enemyhealth::damage(12, 1, speedAtRam), 0.02f);
  EXPECT_GT(speedAtRam, 40) << "full ahead, the ram does its full damage";
  // Rammed again until its bar is empty: it stops dead, is counted and is gone 3 s later.
  for (int ram = 0; ram < 6 && bar.fillAmount() > 0; ++ram) helm.ram(boat, bar, true);
  ASSERT_LE(bar.fillAmount(), 0);
  EXPECT_TRUE(boat.getComponent<RigidBody>()->isKinematic()) << "stopped dead";
  EXPECT_EQ(GameManager::Instance().enemy, 1);
  helm.lever(0.5f);
  p.seconds(3.5);
  EXPECT_FALSE(boat.activeInHierarchy()) << "gone";
}

}  // namespace
}  // namespace mr::test
