// The hazards of the gameplay scene's levels: hurdles, forbidden surfaces, traffic, ramming an AI
// car, an attacker, the player's own health bar, push and slow zones, heading snaps, spin pads and
// the collapsing bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "missions/hazards.h"
#include "platform/anim/animation.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

// The fixture records each request's method name as text, so every check of a lost level compares
// against this string.
constexpr const char* kGameOver = "ShowGameOverDialog";

// Reads only the button component's own enabled flag. The lookup falls back to inactive objects,
// so a button on a switched-off object can still report true, and a missing one throws and fails
// the test.
bool buttonWorks(GameplayScene& s, const char* name) {
  return s.component<SpriteButton>(name).enabled();
}
// The bars show their value by clipping: a width of 1 is a full bar, 0.25 a quarter of it.
float clipWidth(GameplayScene& s, const char* bar) {
  return s.component<ClippedSprite>(bar).clipRect.width;
}
void expectNear(const Vec3& v, const Vec3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}

// Two scenes: in the first a win is already recorded when the car hits the hurdle, in the second
// nothing stands in the way. The first shows which effects the win suppresses, the second the full
// set of effects and that they come once.
TEST(HazardsTest, AHurdleEndsTheLevelOnceAndNeverAfterAWin) {
  {
    GameplayScene s(3);
    s.gm().gamewin = true;
    s.collide(s.car(), s.object("Hurdle"));
    EXPECT_TRUE(s.requested(kGameOver).empty());
    EXPECT_EQ(s.gm().popcheck, 0);
    EXPECT_FALSE(s.gm().gameover);
    EXPECT_TRUE(s.gm().falling) << "the fall is marked before the guard";
    EXPECT_TRUE(buttonWorks(s, "PauseBtn"));
  }
  GameplayScene s(3);
  s.collide(s.car(), s.object("Hurdle"));
  ASSERT_EQ(s.requested(kGameOver).size(), 1u);
  // The sender matters as much as the method, because several scripts on the same car can ask for
  // the game over.
  EXPECT_EQ(s.requests[0].from, "gameover on \"PlayerCar\"");
  EXPECT_EQ(s.gm().popcheck, 1);
  EXPECT_TRUE(s.gm().gameover);
  EXPECT_TRUE(s.gm().falling);
  EXPECT_TRUE(isCollapsed(s.object("WatchVideoBtn")));
  EXPECT_TRUE(isCollapsed(s.object("DRV_Main")));
  EXPECT_FALSE(buttonWorks(s, "PauseBtn"));
  EXPECT_FALSE(isDrawn(s.object("refresh")));
  EXPECT_FALSE(buttonWorks(s, "refresh"));
  // Touching it again, or anything else tagged as a hurdle, asks for nothing more (the car is
  // switched back on first: the game-over dialog switches it off).
  s.car().setActive(true);
  s.collide(s.car(), s.object("Hurdle"));
  // Retagging makes the traffic car count as a hurdle and no longer as traffic. With its own tag
  // this contact would add a request, since the traffic script asks on every hit.
  s.object("TrafficCar").setTag("Hadler");
  s.collide(s.car(), s.object("TrafficCar"));
  EXPECT_EQ(s.requested(kGameOver).size(), 1u);
}

// Same outcome as the hurdle for popcheck, falling and the refresh button, but WatchVideoBtn must
// stay uncollapsed, which tells the two paths apart.
TEST(HazardsTest, AForbiddenSurfaceFailsWithoutTouchingTheResultButtons) {
  GameplayScene s(4);
  s.reach("ForbiddenRoad");
  ASSERT_EQ(s.requested(kGameOver).size(), 1u);
  EXPECT_EQ(s.gm().popcheck, 1);
  EXPECT_TRUE(s.gm().falling);
  EXPECT_FALSE(isCollapsed(s.object("WatchVideoBtn")));
  EXPECT_FALSE(buttonWorks(s, "refresh"));
  s.car().setActive(true);
  s.reach("ForbiddenRoad");
  EXPECT_EQ(s.requested(kGameOver).size(), 1u);

  // A pause, a win or a time-out stands in the way.
  for (int blocker = 0; blocker < 3; ++blocker) {
    // A fresh scene for each flag, so each one is shown to block the request on its own: 0 is
    // pause, 1 is gamewin, 2 is time.
    GameplayScene b(4);
    (blocker == 0 ? b.gm().pause : blocker == 1 ? b.gm().gamewin : b.gm().time) = true;
    b.reach("ForbiddenRoad");
    EXPECT_TRUE(b.requests.empty()) << blocker;
    EXPECT_EQ(b.gm().popcheck, 0) << blocker;
  }
}

TEST(HazardsTest, TrafficAlwaysAsksForTheGameOver) {
  GameplayScene s(5);
  s.collide(s.car(), s.object("Ground"));
  EXPECT_TRUE(s.requests.empty()) << "other solid contacts are not traffic";
  // Sets together the flags that hold other hazards back, with popcheck at the value a failed
  // level leaves behind. The traffic contact must get through all three.
  s.gm().gamewin = true;
  s.gm().pause = true;
  s.gm().popcheck = 1;
  s.collide(s.car(), s.object("TrafficCar"));
  ASSERT_EQ(s.requested(kGameOver).size(), 1u);
  EXPECT_EQ(s.requests[0].from, "gameoverTrigger on \"PlayerCar\"");
  EXPECT_FALSE(s.gm().gameover) << "no flags";
  EXPECT_FALSE(isCollapsed(s.object("WatchVideoBtn"))) << "no HUD change of its own";
  s.car().setActive(true);
  s.collide(s.car(), s.object("TrafficCar"));
  EXPECT_EQ(s.requested(kGameOver).size(), 2u) << "every time";
}

// Each case rams the player repeatedly at a fixed speed and follows the bar hit by hit. The game
// over must come on exactly the hit that brings the health to zero or below, and not again
// afterwards.
TEST(HazardsTest, RammingTheAiCarCostsHealthByItsSpeedUntilTheLevelEnds) {
  struct Case {
    // Written to i_CurrentLevel only; the scene itself is armed as level 9 in every case, because
    // that is where the AI car is set up.
    int level;
    float kmh;
    // Damage depends on both level and speed: at 31 km/h a hit costs 0.125 in level 9 but 0.2 in
    // level 7, and level 7 at 28.8 km/h costs 0.1.
    float perHit;
    // The first hit that leaves the health at or below zero. For 0.0675 that is the 15th: 14 hits
    // take 0.945 and leave 0.055, the next one overshoots.
    int fatalHit;
  };
  // The health is a 32-bit float: eight rams of 0.125 empty it exactly, while five of 0.2 leave a
  // crumb and it takes a sixth.
  const Case cases[] = {{9, 31, 0.125f, 8}, {7, 31, 0.2f, 6}, {7, 28.8f, 0.1f, 10}, {9, 20, 0.0675f, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " at " + std::to_string(c.kmh) + " km/h");
    GameplayScene s(9);
    s.gm().i_CurrentLevel = c.level;
    GameObject& zone = s.object("AICarHealthZone");
    RigidBody& ai = s.component<RigidBody>("AICar");
    // Repeats the game's subtraction step by step in the same float type, so rounding builds up
    // identically and the bar can be compared exactly. Computing 1 - hit * perHit instead could
    // round differently.
    float health = 1;
    for (int hit = 1; hit <= c.fatalHit; ++hit) {
      // The speed is given in m/s and read back as km/h: 31 / 3.6 is about 8.61 m/s. No frame runs
      // between hits, so nothing slows the car before the contact.
      ai.setVelocity({0, 0, c.kmh / 3.6f});
      s.enter(zone, s.car());
      health -= c.perHit;
      EXPECT_FLOAT_EQ(s.component<PlayerHealth>("AICarHealthZone").carspeed, c.kmh);
      ASSERT_EQ(s.gm().barfilling, health) << "hit " << hit;
      // The clip follows the health without a floor: after the sixth hit of 0.2 both stand near
      // -0.2.
      EXPECT_EQ(clipWidth(s, "HealthBar"), health) << "hit " << hit;
      EXPECT_EQ(s.requested(kGameOver).size(), hit == c.fatalHit ? 1u : 0u) << "hit " << hit;
    }
    EXPECT_LE(s.gm().barfilling, 0);
    EXPECT_EQ(s.gm().popcheck, 1);
    EXPECT_TRUE(s.gm().gameover);
    ai.setVelocity({0, 0, c.kmh / 3.6f});
    s.enter(zone, s.car());
    EXPECT_EQ(s.requested(kGameOver).size(), 1u) << "once the level is over, no second request";
  }
}

TEST(HazardsTest, AnEmptyHealthBarFailsOnAnyEntryAndOnlyTheCarIsDamage) {
  GameplayScene s(9);
  GameObject& zone = s.object("AICarHealthZone");
  s.enter(zone, s.object("Ground"));
  EXPECT_FLOAT_EQ(s.gm().barfilling, 1) << "only the player's car takes damage";
  // Empties the bar by hand, with no hit. The next entry is by the ground, which deals no damage,
  // so the request can only come from the check for an empty bar.
  s.gm().barfilling = 0;
  s.enter(zone, s.object("Ground"));
  ASSERT_EQ(s.requested(kGameOver).size(), 1u);
  EXPECT_EQ(s.requests[0].from, "PlayerHealth on \"AICarHealthZone\"");
}

TEST(HazardsTest, TheAiDriverRunsOnlyWhileItsCarMoves) {
  GameplayScene s(9);
  GameObject& car = s.object("AICar");
  // Kinematic, so physics leaves the car where it is and the only movement is what the loop below
  // gives it.
  s.component<RigidBody>("AICar").setKinematic(true);
  s.frames(4);
  EXPECT_FALSE(s.component<AiDriver>("AICar").enabled());
  for (int k = 0; k < 6; ++k) {
    // 0.1 m per frame of 0.01 s is 10 m/s, clearly moving.
    car.setPosition(car.position() + Vec3{0, 0, 0.1f});
    s.frames(1);
  }
  EXPECT_TRUE(s.component<AiDriver>("AICar").enabled());
  EXPECT_GT(s.component<PlayerHealth>("AICarHealthZone").carspeed, 0);
}

TEST(HazardsTest, TheAttackerWalksUpStopsThePlayerAndEndsTheLevelASecondLater) {
  GameplayScene s(13);
  GameObject& attacker = s.object("Attacker");
  // In level 13 the dog goes for the player's tricycle.
  GameObject& rider = s.object("ice cram cycle");
  EXPECT_FLOAT_EQ(s.component<attack>("Attacker").speed, 3);
  // Distance to the rider rather than the attacker's own path, so walking in the wrong direction
  // would fail. At speed 3, one second should close about 3 m.
  const float before = length(attacker.position() - rider.position());
  s.seconds(1);
  const float after = length(attacker.position() - rider.position());
  EXPECT_NEAR(before - after, 3, 0.3);

  s.collide(attacker, rider);
  attack& a = s.component<attack>("Attacker");
  EXPECT_TRUE(a.check);
  EXPECT_FLOAT_EQ(a.speed, 0);
  EXPECT_TRUE(s.component<RigidBody>("ice cram cycle").isKinematic());
  EXPECT_TRUE(s.component<Animation>("Attacker").isPlaying("Attack"));
  const Vec3 stoppedAt = attacker.position();
  // 0.9 s and then 0.2 s more bracket the one-second delay: nothing at 0.9 s after the contact,
  // the request by 1.1 s.
  s.seconds(0.9);
  EXPECT_TRUE(s.requests.empty());
  expectNear(attacker.position(), stoppedAt);
  s.seconds(0.2);
  ASSERT_EQ(s.requested(kGameOver).size(), 1u);
  EXPECT_TRUE(s.gm().falling);
  EXPECT_TRUE(s.gm().gameover);
  EXPECT_EQ(s.gm().popcheck, 0) << "the attacker leaves popcheck alone";

  GameplayScene paused(13);
  paused.gm().pause = true;
  // Calls the delayed step directly, with no contact first, to show that a pause stops both the
  // request and the gameover flag.
  paused.component<attack>("Attacker").wait();
  EXPECT_TRUE(paused.requests.empty());
  EXPECT_FALSE(paused.gm().gameover);
}

// Each hit takes a quarter of the bar, so the fourth empties it. The flags and the HUD change at
// once on that hit, while the request follows after a delay that depends on the hazard.
TEST(HazardsTest, FourHitsOfThePlayersOwnBarEndTheLevel) {
  struct Case {
    const char* hazard;
    const char* tag;
    bool trigger;
    Vec3 spin;  // angular velocity after a hit; zero: untouched
    // Scaled seconds from the fatal hit to the request.
    double delay;
  };
  const Case cases[] = {
      {"SpikeBlock", "Head", false, {}, 0.5},
      {"SpikeBlock", "force", false, {}, 0.5},
      {"DropBlock", "down", false, {2, 2, 0}, 0.5},
      {"UpZone", "up", true, {1, 1, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    GameplayScene s(14);
    GameObject& hazard = s.object(c.hazard);
    // The tag decides how a hit is treated, so the same SpikeBlock serves two rows.
    hazard.setTag(c.tag);
    RigidBody& body = s.component<RigidBody>("PlayerCar");
    // Up in the air, so that the spinning car touches nothing else: every contact after the fatal
    // hit would ask again.
    body.setUseGravity(false);
    s.car().setPosition(s.car().position() + Vec3{0, 50, 0});
    body.setVelocity({});
    // Kept to measure the time added to the clock. No frame runs until after the comparison, so
    // the countdown cannot blur the 3 seconds.
    const float seconds = s.gm().f_Seconds;
    double fatal = 0;
    for (int hit = 1; hit <= 4; ++hit) {
      // Clears the spin of the previous hit, so the check below sees what this hit alone did.
      body.setAngularVelocity({});
      if (c.trigger)
        s.enter(s.car(), hazard);
      else
        s.collide(s.car(), hazard);
      // Taken on the same scaled clock that stamps the requests, so the two can be subtracted.
      if (hit == 4) fatal = s.now();
      EXPECT_FLOAT_EQ(s.component<damager>("PlayerCar").barprogress, 1 - 0.25f * static_cast<float>(hit));
      EXPECT_FLOAT_EQ(clipWidth(s, "DamageBar"), 1 - 0.25f * static_cast<float>(hit));
      if (!c.trigger || c.spin.x != 0) expectNear(body.angularVelocity(), c.spin);
      EXPECT_EQ(s.gm().gameover, hit == 4) << "hit " << hit;
    }
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds + 3);
    EXPECT_FALSE(s.object("DamageBarFrame").activeSelf());
    EXPECT_FALSE(isDrawn(s.object("TimerText")));
    EXPECT_FALSE(buttonWorks(s, "PauseBtn"));
    for (const char* widget : {"DRV_Main", "SteeringControls", "ButtonControlsGroup", "ExtraControls"})
      EXPECT_TRUE(isCollapsed(s.object(widget))) << widget;
    EXPECT_EQ(s.object("Driver").activeSelf(), !c.trigger) << "a fatal trigger hit throws the rider off";
    s.frames(1);
    EXPECT_EQ(s.object("Fire").activeSelf(), c.trigger);
    // Together with the single frame above, a delay of 0.5 s is checked at 0.41 s (nothing yet)
    // and at 0.61 s (asked).
    s.seconds(c.delay - 0.1);
    EXPECT_TRUE(s.requests.empty());
    s.seconds(0.2);
    ASSERT_EQ(s.requested(kGameOver).size(), 1u);
    EXPECT_NEAR(s.requested(kGameOver)[0].time - fatal, c.delay, 2 * GameplayScene::kFrame);
    EXPECT_EQ(s.gm().popcheck, 1);
  }
}

// Which lines move depends on the level number, so one scene is reused with i_CurrentLevel
// overwritten. Lines are compared by local height, and those the level does not name must keep
// theirs.
TEST(HazardsTest, AJumpLowersTheLevelsLinesAndSettlesThemTwoSecondsLater) {
  struct Case {
    int level;
    std::vector<std::pair<const char*, std::pair<float, float>>> moved;  // line: (lowered, settled)
    std::vector<const char*> still;
  };
  const Case cases[] = {
      {14, {{"RampLine", {-7.56f, -9.33f}}}, {"RampLine1", "RampLine2"}},
      {6, {{"RampLine", {-7.56f, -9.33f}}, {"RampLine1", {-7.5f, -9.26f}}}, {"RampLine2"}},
      {10, {{"RampLine2", {4.5f, 2.03f}}}, {"RampLine", "RampLine1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    GameplayScene s(14);
    s.gm().i_CurrentLevel = c.level;
    std::vector<float> stillAt;
    for (const char* name : c.still) stillAt.push_back(s.object(name).localPosition().y);
    // The throw is measured along the car's own up axis, against the speed it already had in that
    // direction.
    const float upBefore = dot(s.component<RigidBody>("PlayerCar").velocity(), s.car().up());
    s.reach("JumpZone");
    EXPECT_TRUE(s.component<damager>("PlayerCar").jump);
    expectNear(s.component<RigidBody>("PlayerCar").angularVelocity(), {5, 5, 5});
    s.frames(1);
    EXPECT_FALSE(s.component<damager>("PlayerCar").jump);
    s.frames(5);
    EXPECT_GT(dot(s.component<RigidBody>("PlayerCar").velocity(), s.car().up()), upBefore + 1) << "thrown up";
    // With the six frames before it this is 1.56 s after the jump, still in the lowered state. The
    // next 1.5 s lead to 3.06 s, past the two-second change.
    s.seconds(1.5);
    for (const auto& [name, y] : c.moved)
      EXPECT_NEAR(s.object(name).localPosition().y, y.first, 1e-3) << name;
    s.seconds(1.5);
    for (const auto& [name, y] : c.moved)
      EXPECT_NEAR(s.object(name).localPosition().y, y.second, 1e-3) << name;
    for (std::size_t k = 0; k < c.still.size(); ++k)
      EXPECT_FLOAT_EQ(s.object(c.still[k]).localPosition().y, stillAt[k]) << c.still[k];
    EXPECT_FLOAT_EQ(s.component<damager>("PlayerCar").barprogress, 1) << "a jump is no hit";
  }
}

// A heading pushes when it lies within 10 degrees of 0, 90, 180 or 270, limits included: 10 and
// 350 push, 10.5 and 349 do not. The rule is checked alone first, then through the zone.
TEST(HazardsTest, PushZonesPushOnlyAlongTheAxes) {
  struct Band {
    float heading;
    bool pushes;
  };
  const Band bands[] = {{5, true},    {45, false}, {0, true},    {10, true},   {10.5f, false}, {350, true},
                        {349, false}, {80, true},  {100, true},  {101, false}, {170, true},    {190, true},
                        {260, true},  {280, true}, {281, false}, {225, false}};
  for (const Band& b : bands) EXPECT_EQ(force::alongAnAxis(b.heading), b.pushes) << b.heading;

  for (const Band& b : {Band{5, true}, Band{45, false}}) {
    SCOPED_TRACE(b.heading);
    GameplayScene s(13);
    s.car().setEulerAngles({0, b.heading, 0});
    // From a standstill, so that any speed measured afterwards comes from the push.
    s.component<RigidBody>("PlayerCar").setVelocity({});
    s.reach("PushZone");
    s.frames(4);  // a physics step
    const float ahead = dot(s.component<RigidBody>("PlayerCar").velocity(), s.car().forward());
    if (b.pushes)
      EXPECT_GT(ahead, 10);
    else
      EXPECT_LT(std::abs(ahead), 1);
  }
  // Something solid tagged "force" pushes sideways.
  GameplayScene s(13);
  s.object("TrafficCar").setTag("force");
  s.component<RigidBody>("PlayerCar").setVelocity({});
  s.collide(s.car(), s.object("TrafficCar"));
  s.frames(4);
  EXPECT_GT(dot(s.component<RigidBody>("PlayerCar").velocity(), s.car().right()), 0.5f);
}

TEST(HazardsTest, ASlowZoneRestoresFullSpeedAfterThreeAndAHalfRealSeconds) {
  for (int level : {2, 1}) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameplayScene s(2);
    s.gm().i_CurrentLevel = level;
    // Kinematic, so that physics cannot change the tilt and only the zone's own script can set the
    // car upright.
    s.component<RigidBody>("PlayerCar").setKinematic(true);
    s.car().setLocalEulerAngles({10, 30, 5});
    const Vec3 tilted = s.car().localEulerAngles();
    s.reach("SlowZone");
    EXPECT_FLOAT_EQ(s.app().time().timeScale(), 0.1f);
    // Frames count real time: 3.4 s of them at scale 0.1 is only 0.34 s of game time. A wait on
    // the scaled clock would therefore last ten times longer.
    s.seconds(3.4);
    EXPECT_FLOAT_EQ(s.app().time().timeScale(), 0.1f);
    s.seconds(0.2);
    EXPECT_FLOAT_EQ(s.app().time().timeScale(), 1);
    if (level == 1) {
      expectNear(s.car().localEulerAngles(), {0, 30, 0}, 1e-2f);  // upright, heading kept
    } else {
      expectNear(s.car().localEulerAngles(), tilted, 1e-3f);  // left alone
    }
  }
}

// The snap depends on the tag and the starting heading. For "move", 120 and 350 go to 90 and 60
// goes to 0; for "win", 60 goes to 90 and 150 to 0, while 100 and 120 stay. Other tags change
// nothing.
TEST(HazardsTest, TouchingMoveAndWinSurfacesSnapsTheHeading) {
  struct Case {
    const char* tag;
    float before, after;
  };
  const Case cases[] = {{"move", 120, 90}, {"move", 350, 90}, {"move", 60, 0},
                        {"move", 90, 90},  {"win", 60, 90},   {"win", 150, 0},
                        {"win", 100, 100}, {"win", 120, 120}, {"Untagged", 60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " from " + std::to_string(c.before));
    GameplayScene s(13);
    GameObject& cart = s.object("SnapCart");
    GameObject& rail = s.object("SnapRail");
    s.component<RigidBody>("SnapCart").setKinematic(true);
    rail.setTag(c.tag);
    cart.setLocalEulerAngles({5, c.before, 0});
    s.collide(cart, rail);  // the first touch snaps nothing
    EXPECT_NEAR(cart.localEulerAngles().y, c.before, 1e-2);
    // Only the continuing contact snaps, so the same pair is delivered again in the Stay phase.
    s.collide(cart, rail, ContactPhase::Stay);
    float heading = cart.eulerAngles().y;
    // A heading of 0 may read back as just under 360; shifting it lets the comparison with 0 hold.
    if (heading > 359.99f) heading -= 360;
    EXPECT_NEAR(heading, c.after, 1e-2);
    if (c.after != c.before) {
      EXPECT_NEAR(cart.localEulerAngles().x, 0, 1e-2) << "upright once snapped";
    }
  }
}

TEST(HazardsTest, ASpinPadSpinsTheBodyItCatches) {
  GameplayScene s(14);
  RigidBody& barrel = s.component<RigidBody>("SpinBarrel");
  barrel.setKinematic(true);
  barrel.setAngularVelocity({});
  // A contact with something that is no spin pad must leave the barrel still.
  s.collide(s.object("SpinBarrel"), s.object("SpikeBlock"));
  expectNear(barrel.angularVelocity(), {});
  barrel.setKinematic(false);
  s.collide(s.object("SpinBarrel"), s.object("SpinPad"));
  expectNear(barrel.angularVelocity(), {0, 20, 0});
}

// Entering the bridge releases the first plank at once. A released plank stays solid for about a
// third of a second, then lets things through as the next one is released.
TEST(HazardsTest, TheBridgeDropsItsPlanksOneByOne) {
  GameplayScene s(15);
  Bridg& bridge = s.component<Bridg>("Bridge");
  ASSERT_EQ(bridge.BrigdePart.size(), 4u);
  s.reach("BridgeWarning");                         // not the bridge: nothing
  s.enter(s.object("Ground"), s.object("Bridge"));  // not the car: nothing
  EXPECT_TRUE(s.component<RigidBody>("Plank1").isKinematic());
  s.reach("Bridge");
  const char* planks[] = {"Plank1", "Plank2", "Plank3", "Plank4"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(planks[k]);
    EXPECT_FALSE(s.component<RigidBody>(planks[k]).isKinematic());
    EXPECT_FALSE(s.component<BoxCollider>(planks[k]).isTrigger());
    if (k < 3) {
      // The following plank must still be held, which shows that they go one at a time.
      EXPECT_TRUE(s.component<RigidBody>(planks[k + 1]).isKinematic());
    }
    // Slightly longer than the 0.35 s each plank takes. The surplus adds up to only 0.04 s over
    // four planks, so the loop stays in step with the bridge.
    s.seconds(0.36);
    EXPECT_TRUE(s.component<BoxCollider>(planks[k]).isTrigger());
  }
  ASSERT_EQ(bridge.BrigdePart.size(), 1u) << "the last plank stays on the list";
  EXPECT_EQ(bridge.BrigdePart[0].get(), &s.object("Plank4"));
  // Called directly, outside the bridge's own sequence, to check that it leaves BridgeWarning
  // switched off.
  bridge.wait();
  EXPECT_FALSE(s.object("BridgeWarning").activeSelf());
}

TEST(HazardsTest, AOnePlankBridgeDropsAtOnceAndLetsThroughAfterAThirdOfASecond) {
  GameplayScene s(15);
  GameObject& bridge = s.world().create("OnePlankBridge", &s.object("Level15"));
  bridge.addComponent<BoxCollider>().setTrigger(true);
  GameObject& plank = s.world().create("OnlyPlank", &bridge);
  plank.addComponent<RigidBody>().setKinematic(true);
  plank.addComponent<BoxCollider>();
  // Added after its plank exists; the test never fills the list, the component has gathered the
  // child itself by the end of the next frame.
  Bridg& b = bridge.addComponent<Bridg>();
  s.frames(1);
  ASSERT_EQ(b.BrigdePart.size(), 1u);
  s.enter(s.car(), bridge);
  EXPECT_FALSE(plank.getComponent<RigidBody>()->isKinematic()) << "0 s after entry";
  // 0.3 s and then 0.1 s more bracket the 0.35 s at which the plank becomes passable.
  s.seconds(0.3);
  EXPECT_FALSE(plank.getComponent<BoxCollider>()->isTrigger());
  s.seconds(0.1);
  EXPECT_TRUE(plank.getComponent<BoxCollider>()->isTrigger()) << "passable 0.35 s after entry";
  EXPECT_EQ(b.BrigdePart.size(), 1u);
  // Entering again runs the remaining list again.
  plank.getComponent<RigidBody>()->setKinematic(true);
  s.enter(s.car(), bridge);
  EXPECT_FALSE(plank.getComponent<RigidBody>()->isKinematic());
  s.seconds(0.4);
  EXPECT_EQ(b.BrigdePart.size(), 1u);
}

}  // namespace
}  // namespace mr
