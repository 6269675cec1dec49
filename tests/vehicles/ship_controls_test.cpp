// The ship's lever: the pedal of each band, the speed limit of each band, the band edges that
// change nothing and the ends the lever is kept off.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/registration.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_input.h"
#include "tests/support/test_app.h"
#include "vehicles/ship_controls.h"

namespace mr {
namespace {

struct ShipLever {
  ShipLever() {
    for (const char* name : {"Gas", "Brake", "Handbrake"})
      pedals[name] = &t.world().create(name).addComponent<PedalButton>();
    GameObject& ship = t.world().create("Ship");
    ship.addComponent<BoxCollider>().setSize({3, 1.6f, 8});
    body = &ship.addComponent<RigidBody>();
    body->setUseGravity(false);
    car = &ship.addComponent<CarController>();
    car->maxSpeed = 77;  // as the scene left it
    lever = &t.world().create("Lever");
    slider = &lever->addComponent<Slider>();
    controls = &ship.addComponent<shipconrols>();
    controls->slid = lever->ref();
    controls->car = ship.ref();
    slider->onValueChanged.push_back({ship.ref(), "shipconrols", "Forwad", {}});
  }
  void drag(float v) { ASSERT_TRUE(UiInput::of(*t.app).setSlider(*lever, v).done()); }
  // Which pedal is pressed ("" for none, "many" for more than one).
  std::string pressed() const {
    std::string out;
    for (const auto& [name, p] : pedals)
      if (p->pressed) out = out.empty() ? name : "many";
    return out;
  }

  test::TestApp t{registerAllTypes};
  std::map<std::string, PedalButton*> pedals;
  RigidBody* body = nullptr;
  CarController* car = nullptr;
  GameObject* lever = nullptr;
  Slider* slider = nullptr;
  shipconrols* controls = nullptr;
};

TEST(ShipLeverTest, StartsInTheHandbrakeBandWithTheScenesLimit) {
  ShipLever s;
  s.t.frames(1);
  EXPECT_FLOAT_EQ(s.slider->value(), 0.5f);
  EXPECT_EQ(s.pressed(), "Handbrake");
  s.t.frames(3);
  EXPECT_EQ(s.car->maxSpeed, 77.0f);
}

TEST(ShipLeverTest, EachBandPressesItsPedalAndSetsItsLimit) {
  struct Case {
    float value;
    const char* pedal;  // after Forwad; the previous pedal stays on the edges
    float limit;        // after a frame; the previous limit stays where a band sets none
    float leverAfter;
  };
  // In order, each from the state the one before left.
  const Case cases[] = {
      {0.1f, "Gas", 50, 0.1f},           {0.2f, "Gas", 35, 0.2f},          {0.4f, "Gas", 20, 0.4f},
      {0.45f, "Handbrake", 20, 0.45f},   {0.7f, "Brake", 10, 0.7f},        {0.65f, "Handbrake", 10, 0.65f},
      {0.3f, "Handbrake", 10, 0.3f},     {0.2f, "Gas", 35, 0.2f},          {0.15f, "Gas", 35, 0.15f},
      {0.8f, "Brake", 10, 0.8f},         {0.85f, "Brake", 10, 0.85f},      {0.5f, "Handbrake", 10, 0.5f},
      {0.005f, "Handbrake", 10, 0.025f}, {0.01f, "Handbrake", 10, 0.025f}, {0.99f, "Handbrake", 10, 0.95f},
  };
  ShipLever s;
  s.t.frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lever at " << c.value);
    s.drag(c.value);
    EXPECT_EQ(s.pressed(), c.pedal);
    EXPECT_FLOAT_EQ(s.slider->value(), c.leverAfter);
    s.t.frames(1);
    EXPECT_EQ(s.car->maxSpeed, c.limit);
  }
}

TEST(ShipLeverTest, ThePressedPedalGetsTheHundredsOfTheShipsSpeed) {
  ShipLever s;
  s.t.frames(1);
  s.pedals["Gas"]->input = 0.7f;
  s.drag(0.1f);
  EXPECT_EQ(s.pedals["Gas"]->input, 0.0f) << "below 100";
  s.body->setVelocity({0, 0, 30});  // 108 km/h
  s.pedals["Brake"]->input = 0.4f;
  s.drag(0.7f);
  EXPECT_EQ(s.pedals["Brake"]->input, 1.0f);
  EXPECT_EQ(s.pedals["Gas"]->input, 0.0f) << "the others keep their input";
}

TEST(ShipLeverTest, AMissingSliderOrShipIsReportedOnceAndNothingMoves) {
  ShipLever s;
  s.controls->slid = {};
  s.t.frames(3);
  s.controls->Forwad();
  std::size_t errors = 0;
  for (const LogLine& l : s.t.app->log().lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(s.t.logged(LogLevel::Error, "field \"slid\" refers to no object"));
  EXPECT_EQ(s.pressed(), "");
}

}  // namespace
}  // namespace mr
