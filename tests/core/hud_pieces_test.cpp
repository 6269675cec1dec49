// The play HUD in the gameplay scene as a finger meets it: only pieces that say something true are
// drawn, the HUD goes away while a dialog is up and comes back after, and the controls on view
// never overlap, at 16:9, 4:3 and 21:9.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"
#include "tests/support/game_app.h"

namespace mr::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Play {
 public:
  explicit Play(int level, int width = 1280, int height = 720, bool tutorialSeen = true)
      : game_([&](AppConfig& c) {
          c.device.screenWidth = width;
          c.device.screenHeight = height;
        }) {
    App& app = game_.app();
    app.store().setInt("FIRSTTIMEOPENING", 0);
    if (tutorialSeen) app.store().setInt("FIRSTTIME", 0);
    game_.launch("Gameplay", level);
    frames(2);
  }
  App& app() { return game_.app(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app().frame(kFrame);
  }
  GameObject& object(const std::string& name) {
    GameObject* o = app().world().find(name);
    if (!o) o = app().world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  // A finger on the object as drawn; empty when it got there.
  std::string press(const std::string& name) {
    std::string why = UiInput::of(app()).press(object(name)).refused;
    frames(1);
    return why;
  }
  bool canvasOn(const std::string& name) { return object(name).getComponent<Canvas>()->enabled(); }
  // Drawn and on the screen now, as the layout places it.
  bool onScreen(const std::string& name) {
    const UiLayout& layout = UiInput::of(app()).layout();
    const UiNode* n = layout.find(object(name));
    if (!n || !isDrawn(object(name))) return false;
    Box screen{0, 0, static_cast<float>(layout.screenWidth()), static_cast<float>(layout.screenHeight())};
    return !layout.screenBox(*n).intersect(screen).empty();
  }

 private:
  GameApp game_;
};

TEST(HudPiecesTest, OnlyPiecesWithSomethingToSayAreDrawn) {
  Play one(1);
  ASSERT_EQ(one.press("OkButton"), "");
  EXPECT_TRUE(one.onScreen("TimerBg"));
  EXPECT_TRUE(one.onScreen("PauseBtn"));
  EXPECT_FALSE(one.onScreen("GoalBar")) << "nothing fills it";
  EXPECT_FALSE(one.onScreen("HealthBar")) << "nothing hurts the van in level 1";
  EXPECT_FALSE(one.onScreen("DamageBar"));
  EXPECT_FALSE(one.onScreen("indicate")) << "no warning while the clock has time";
  // The clock's last ten seconds: the warning sound and its sign.
  GameManager::Instance().f_Munites = 0;
  GameManager::Instance().f_Seconds = 9;
  one.frames(2);
  ASSERT_TRUE(one.object("TimerSound").activeInHierarchy());
  EXPECT_TRUE(one.onScreen("indicate"));

  Play nine(9);  // the other truck takes the van's health
  ASSERT_EQ(nine.press("OkButton"), "");
  EXPECT_TRUE(nine.onScreen("HealthBar"));
  EXPECT_TRUE(nine.onScreen("HealthBarFrame"));
  EXPECT_FALSE(nine.onScreen("DamageBar"));

  Play fourteen(14);  // the stunt course's blocks knock it about
  ASSERT_EQ(fourteen.press("OkButton"), "");
  EXPECT_TRUE(fourteen.onScreen("DamageBar"));
  EXPECT_TRUE(fourteen.onScreen("DamageBarFrame"));
  EXPECT_FALSE(fourteen.onScreen("HealthBar"));
}

TEST(HudPiecesTest, TheHudGoesAwayWhileADialogIsUpAndComesBackAfter) {
  Play p(1);
  const std::vector<std::string> hud = {"HUD", "Controls", "MissionHUD"};
  for (const auto& h : hud) EXPECT_FALSE(p.canvasOn(h)) << h << " under the instruction panel";
  ASSERT_EQ(p.press("OkButton"), "");
  for (const auto& h : hud) EXPECT_TRUE(p.canvasOn(h)) << h << " at once after OK";
  EXPECT_EQ(p.press("PauseBtn"), "");
  p.frames(30);
  for (const auto& h : hud) EXPECT_FALSE(p.canvasOn(h)) << h << " while paused";
  EXPECT_NE(p.press("refresh"), "") << "a HUD button cannot be pressed beside the pause dialog";
  EXPECT_EQ(p.press("ResumeBtn"), "");
  for (const auto& h : hud) EXPECT_TRUE(p.canvasOn(h)) << h << " after resume";
  EXPECT_EQ(p.press("refresh"), "");
  // The result dialog waits beside the screen until it slides in.
  GameController::instance()->ShowTimeOver();
  for (const auto& h : hud) EXPECT_TRUE(p.canvasOn(h)) << h << " before the dialog arrives";
  p.frames(120);
  ASSERT_TRUE(p.onScreen("TimeOverDialog"));
  for (const auto& h : hud) EXPECT_FALSE(p.canvasOn(h)) << h << " beside the time-over dialog";
}

TEST(HudPiecesTest, TheBikesOwnControlsGoAwayWithTheHud) {
  Play p(11);
  ASSERT_EQ(p.press("OkButton"), "");
  EXPECT_TRUE(p.canvasOn("BikeControls"));
  ASSERT_EQ(p.press("PauseBtn"), "");
  p.frames(30);
  EXPECT_FALSE(p.canvasOn("BikeControls"));
  ASSERT_EQ(p.press("ResumeBtn"), "");
  EXPECT_TRUE(p.canvasOn("BikeControls"));
}

// The enemies' panel shows what the level's enemies drive, from the enemies themselves: a car where
// they are cars (level 2, and level 12 as the scene builds it: its enemies drive the quay while the
// player steers the boat), a boat where they float, a motorbike where they ride one.
TEST(HudPiecesTest, TheEnemiesPanelShowsWhatTheEnemiesDrive) {
  enum class Make { AsBuilt, Boats, Motorbikes };
  struct Case {
    int level;
    Make make;
    const char* sprite;
  };
  for (const Case& c :
       {Case{2, Make::AsBuilt, "hud_enemy"}, Case{12, Make::AsBuilt, "hud_enemy_ship"},
        Case{2, Make::Boats, "hud_enemy_ship"}, Case{5, Make::Motorbikes, "hud_enemy_bike"}}) {
    const std::string n = std::to_string(c.level);
    SCOPED_TRACE("level " + n);
    Play p(c.level);
    GameObject& chase = *p.object("Level" + n).findChild("Chase" + n);
    // Set up before the level starts: the level's enemies made boats or motorbikes.
    int enemies = 0;
    for (int k = 1; k <= 5; ++k) {
      GameObject* enemy = chase.findChild("Enemy" + n + "_" + std::to_string(k));
      if (!enemy) continue;
      ++enemies;
      if (c.make == Make::Boats) enemy->addComponent<Buoyancy>();
      if (c.make == Make::Motorbikes) enemy->addComponent<Motorbike>();
    }
    ASSERT_GT(enemies, 0);
    ASSERT_EQ(p.press("OkButton"), "");
    GameObject* panel = chase.findChild("EnemyBars/EnemyPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy() && isDrawn(*panel)) << "the panel is up in play";
    EXPECT_EQ(panel->getComponent<Sprite>()->sprite, c.sprite);
  }
}

// Every control of play that is on the screen stands clear of every other.
TEST(HudPiecesTest, TheControlsOnViewNeverOverlap) {
  const std::vector<std::string> names = {"PauseBtn",
                                          "refresh",
                                          "SteeringButton",
                                          "ControllerButton",
                                          "CameraButton",
                                          "WatchVideoBtn",
                                          "TimerBg",
                                          "EnemyPanel",
                                          "indicate",
                                          "map",
                                          "ta",
                                          "Gas",
                                          "Brake",
                                          "Handbrake",
                                          "SteerLeft",
                                          "SteerRight",
                                          "SteeringWheelControl",
                                          "Forward",
                                          "Backward",
                                          "Left",
                                          "Right",
                                          "Shift",
                                          "Lever",
                                          "TricycleForward",
                                          "TricycleLeft",
                                          "TricycleRight",
                                          "FarmerWave"};
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1280, 720}, Size{960, 720}, Size{1680, 720}}) {
    for (int level : {1, 11, 12, 13}) {
      for (bool wheel : {false, true}) {
        if (wheel && level != 1) continue;
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " level " + std::to_string(level) +
                     (wheel ? " wheel" : ""));
        Play p(level, s.w, s.h);
        ASSERT_EQ(p.press("OkButton"), "");
        if (wheel) {
          ASSERT_EQ(p.press("SteeringButton"), "");
        }
        // Shown in the last ten seconds, when it matters most.
        GameManager::Instance().f_Munites = 0;
        GameManager::Instance().f_Seconds = 9;
        p.frames(2);
        const UiLayout& layout = UiInput::of(p.app()).layout();
        std::vector<std::pair<std::string, Box>> shown;
        for (const auto& n : names) {
          GameObject* o = p.app().world().find(n);
          if (!o || !p.onScreen(n)) continue;
          shown.emplace_back(n, layout.screenBox(*layout.find(*o)));
        }
        EXPECT_GE(shown.size(), 6u);
        for (std::size_t i = 0; i < shown.size(); ++i)
          for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_TRUE(shown[i].second.intersect(shown[j].second).empty())
                << shown[i].first << " overlaps " << shown[j].first;
      }
    }
  }
}

TEST(HudPiecesTest, TheTutorialShowsThePageOfTheLevelsVehicle) {
  struct Case {
    int level;
    const char* page;
  };
  const std::vector<std::string> pages = {"HowTo PlayerCar", "HowTo PlayerBike", "HowTo Ship",
                                          "HowTo ice cram cycle"};
  for (Case c : {Case{1, "HowTo PlayerCar"}, Case{11, "HowTo PlayerBike"}, Case{12, "HowTo Ship"},
                 Case{13, "HowTo ice cram cycle"}, Case{14, "HowTo PlayerCar"}}) {
    SCOPED_TRACE(c.level);
    Play p(c.level, 1280, 720, false);
    EXPECT_TRUE(p.object("TutorialPanel").activeInHierarchy());
    for (const auto& page : pages) EXPECT_EQ(p.object(page).activeInHierarchy(), page == c.page) << page;
    EXPECT_EQ(p.app().store().getInt("FIRSTTIME", 1), 0);
  }
}

}  // namespace
}  // namespace mr::test
