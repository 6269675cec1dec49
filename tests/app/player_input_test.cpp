// Keys and pad buttons through the game's binding table, on the real scenes: each does what the
// on-screen control it stands for does, and nothing a hidden or disabled control could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_config.h"
#include "app/input_bindings.h"
#include "app/registration.h"
#include "core/game_manager.h"
#include "core/level_table.h"
#include "platform/anim/camera.h"
#include "platform/audio/audio.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"

namespace mr::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class PlayerInputTest : public ::testing::Test {
 protected:
  void open(int scene, int level = 1, bool firstLaunch = false) {
    registerAllTypes(types_);
    app_ = std::make_unique<App>(types_, game::appConfig(types_));
    // Past the first launch's privacy and consent panels.
    if (!firstLaunch) {
      app_->store().setInt("FIRSTTIMEOPENING", 0);
      app_->store().setInt("ConsentSet", 1);
    }
    app_->store().setInt("FIRSTTIME", 0);  // and the first start's tutorial
    GameManager::Instance().i_CurrentLevel = level;
    input_ = &PlayerInput::install(*app_, game::inputBindings());
    input_->setObserver([this](const InputDone& d) { done_.push_back(d.kind); });
    ASSERT_TRUE(app_->launch(scene));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app_->frame(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(std::ceil(s / kFrame))); }
  void tap(const std::string& key) {
    input_->inputDown(key);
    input_->inputUp(key);
    frames(1);
  }
  GameObject& object(const std::string& name) {
    GameObject* o = app_->world().find(name);
    if (!o) o = app_->world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  PedalButton& pedal(const std::string& name) { return *object(name).getComponent<PedalButton>(); }
  // The mouse on the middle of a control as it is drawn.
  void click(const std::string& name, bool thenFrame = true) {
    UiInput& ui = UiInput::of(*app_);
    const UiNode* node = ui.layout().find(object(name));
    ASSERT_NE(node, nullptr) << name;
    const Vec2 at = ui.layout().screenBox(*node).centre();
    input_->mouseMove(at);
    input_->mouseDown(at);
    input_->mouseUp(at);
    if (thenFrame) frames(1);
  }
  bool reachable(const std::string& name) { return UiInput::of(*app_).whyNotReachable(object(name)).empty(); }
  std::string focus() {
    GameObject* f = input_->focused();
    return f ? f->name() : "";
  }
  // From the level's instruction panel into play.
  void startLevel(int level) {
    open(2, level);
    ASSERT_EQ(focus(), "OkButton");
    tap("Return");
    ASSERT_FALSE(object("panel").activeSelf());
    frames(2);
    EXPECT_EQ(focus(), "") << "in play the ring sits on nothing: the HUD's buttons have their own keys";
  }

  // Set-up: the level decided, won (the van put down at the goal) or lost on time (the clock at
  // its last second).
  void decide(bool won) {
    GameManager& gm = GameManager::Instance();
    if (won) {
      object("PlayerCar").setPosition(object("wining").position());
      for (int i = 0; i < 30 && !gm.gamewin; ++i) frames(1);
      ASSERT_TRUE(gm.gamewin);
    } else {
      gm.f_Munites = 0;
      gm.f_Seconds = 1;
      for (int i = 0; i < 120 && !gm.time; ++i) frames(1);
      ASSERT_TRUE(gm.time);
    }
  }

  TypeRegistry types_;
  std::unique_ptr<App> app_;
  PlayerInput* input_ = nullptr;
  std::vector<InputDone::Kind> done_;
};

TEST_F(PlayerInputTest, EnterOnTheInstructionPanelStartsTheLevelAndUpDrivesTheCarThroughTheGasPedal) {
  startLevel(1);
  GameObject& car = object("PlayerCar");
  const Vec3 from = car.position();
  input_->inputDown("Up");
  EXPECT_TRUE(pedal("Gas").pressed);
  EXPECT_TRUE(UiInput::of(*app_).isHeld(object("Gas")));
  seconds(2);
  const Vec3 to = car.position();
  EXPECT_GT(length(Vec3{to.x - from.x, 0, to.z - from.z}), 3.0f) << "the car drove on the gas pedal";
  input_->inputUp("Up");
  EXPECT_FALSE(pedal("Gas").pressed);
  // Down brakes through the brake pedal, Space holds the handbrake.
  input_->inputDown("S");
  EXPECT_TRUE(pedal("Brake").pressed);
  input_->inputUp("S");
  input_->inputDown("Space");
  EXPECT_TRUE(pedal("Handbrake").pressed);
  input_->inputUp("Space");
  EXPECT_FALSE(pedal("Handbrake").pressed);
}

TEST_F(PlayerInputTest, SteeringKeysHoldTheSteeringButtonsOrTurnTheWheelByTheCarsMode) {
  startLevel(1);
  input_->inputDown("Left");
  EXPECT_TRUE(pedal("SteerLeft").pressed);
  input_->inputUp("Left");
  EXPECT_FALSE(pedal("SteerLeft").pressed);
  // M presses the HUD's mode button on view, whose icon is the set it switches to: every press
  // switches, and the icon and the controls on view always agree.
  auto agree = [&](bool wheel) {
    EXPECT_EQ(object("PlayerCar").getComponent<CarController>()->steeringWheel, wheel);
    EXPECT_EQ(object("SteeringButton").activeInHierarchy(), !wheel) << "the wheel's icon offers the wheel";
    EXPECT_EQ(object("ControllerButton").activeInHierarchy(), wheel)
        << "the buttons' icon offers the buttons";
    EXPECT_EQ(object("SteeringControls").activeInHierarchy(), wheel);
    EXPECT_EQ(object("ButtonControlsGroup").activeInHierarchy(), !wheel);
  };
  agree(false);
  for (bool wheel : {true, false, true}) {
    tap("M");
    agree(wheel);
  }
  ASSERT_TRUE(object("PlayerCar").getComponent<CarController>()->steeringWheel);
  input_->inputDown("D");
  frames(1);
  auto* wheel = object("SteeringWheelControl").getComponent<SteeringWheel>();
  EXPECT_FLOAT_EQ(wheel->input, 1.0f) << "held turned right, as a finger would";
  EXPECT_FALSE(pedal("SteerRight").pressed) << "the buttons are not used in wheel mode";
  input_->inputUp("D");
  EXPECT_FALSE(wheel->pressed);
  // The pad's stick turns the wheel as far as it is pushed.
  input_->axis("Pad Left Stick X", -0.4f);
  frames(1);
  EXPECT_NEAR(wheel->input, -0.4f, 1e-4f);
  input_->axis("Pad Left Stick X", 0.0f);
  EXPECT_FALSE(wheel->pressed);
}

TEST_F(PlayerInputTest, EscapePausesAndResumesAndPausedControlsTakeNoKeys) {
  startLevel(1);
  tap("Escape");
  EXPECT_TRUE(GameManager::Instance().pause);
  EXPECT_TRUE(object("PauseDialog").activeSelf());
  frames(3);
  EXPECT_EQ(focus(), "ResumeBtn");
  // The pedals are collapsed with the controls and the reset button is disabled: keys do nothing.
  input_->inputDown("Up");
  EXPECT_FALSE(pedal("Gas").pressed);
  input_->inputUp("Up");
  const Vec3 at = object("PlayerCar").position();
  tap("R");
  EXPECT_EQ(object("PlayerCar").position().y, at.y) << "reset is disabled while paused";
  tap("Escape");
  EXPECT_FALSE(GameManager::Instance().pause);
  EXPECT_FALSE(object("PauseDialog").activeSelf());
}

// Between a win (or a loss) and its dialog the HUD's camera, steering-mode and reset buttons are
// gone: neither their keys nor a finger reach them; the dialog's own buttons work once it is in.
TEST_F(PlayerInputTest, OnceALevelIsDecidedItsPlayButtonsTakeNoPressUntilTheDialog) {
  const struct {
    const char* how;
    const char* dialog;
  } cases[] = {{"won", "LevelCompleteDialog"}, {"time over", "TimeOverDialog"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    startLevel(1);
    decide(std::string(c.how) == "won");
    if (HasFatalFailure()) return;
    frames(2);
    ASSERT_FALSE(object(c.dialog).activeInHierarchy() &&
                 UiInput::of(*app_).whyNotReachable(object(c.dialog)).empty())
        << "the dialog has not come in yet";
    for (const char* name : {"refresh", "CameraButton", "SteeringButton"})
      EXPECT_FALSE(UiInput::of(*app_).whyNotReachable(object(name)).empty()) << name << " can be pressed";
    done_.clear();
    const bool wheel = object("PlayerCar").getComponent<CarController>()->steeringWheel;
    for (const char* key : {"R", "C", "M"}) tap(key);
    EXPECT_EQ(std::count(done_.begin(), done_.end(), InputDone::Press), 0) << "a key pressed a button";
    EXPECT_EQ(object("PlayerCar").getComponent<CarController>()->steeringWheel, wheel);
    // The dialog comes in and its buttons answer.
    GameObject& replay = *object(c.dialog).findChild("ReplayBtn");
    for (int i = 0; i < 600 && UiInput::of(*app_).whyNotReachable(replay) != ""; ++i) frames(1);
    EXPECT_EQ(UiInput::of(*app_).whyNotReachable(replay), "");
  }
}

// A player sees the result: Esc, the pad's B and Start, tapped from the moment the level is
// decided, through the dialog's slide and after it, leave the dialog where it is (no menu, no
// pause, nothing of the HUD behind it); the ring's first choice then takes Enter.
TEST_F(PlayerInputTest, EscapeAndThePadsBackKeysLeaveAResultDialogOnTheScreen) {
  const struct {
    const char* how;
    int level;
    const char* dialog;
    const char* enter;  // the ring's first choice on the dialog
    const char* then;   // the scene Enter on it leads to
  } cases[] = {{"won", 1, "LevelCompleteDialog", "NextBtn", "LevelSelection"},
               {"time over", 2, "TimeOverDialog", "ReplayBtn", "Gameplay"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    startLevel(c.level);
    decide(std::string(c.how) == "won");
    if (HasFatalFailure()) return;
    GameManager& gm = GameManager::Instance();
    GameObject& button = *object(c.dialog).findChild(c.enter);
    auto onScreen = [&] { return UiInput::of(*app_).whyNotReachable(button).empty(); };
    int arrived = -1;
    for (int i = 0; i < 900 && (arrived < 0 || i < arrived + 180); ++i) {
      if (arrived < 0 && onScreen()) arrived = i;
      for (const char* key : {"Escape", "Pad B", "Pad Start"}) {
        input_->inputDown(key);
        input_->inputUp(key);
      }
      frames(1);
      ASSERT_EQ(app_->scenes().activeName(), "Gameplay") << "frame " << i;
      ASSERT_FALSE(object("loading").activeSelf()) << "frame " << i << ": the loading screen came up";
      ASSERT_FALSE(gm.pause) << "frame " << i << ": the level was paused";
    }
    ASSERT_GE(arrived, 0) << "the dialog came in";
    EXPECT_TRUE(onScreen()) << "the dialog is still there";
    EXPECT_FALSE(object("PauseDialog").activeSelf());
    EXPECT_EQ(focus(), c.enter);
    tap("Return");
    auto there = [&] {
      return std::string(c.then) == "Gameplay" ? object("panel").activeSelf()  // the level again
                                               : app_->scenes().activeName() == c.then;
    };
    for (int i = 0; i < 600 && !there(); ++i) frames(1);
    EXPECT_TRUE(there()) << "Enter pressed " << c.enter;
  }
}

// The pause dialog leaves the level as a result dialog does: its Replay starts the level again
// from its instruction panel, its Menu goes through the loading screen to the main menu; either
// way the game runs at time scale 1 with its result flags and the pause undone and the sound back.
// Resume stays the ring's first choice, and Esc still resumes.
TEST_F(PlayerInputTest, ThePauseDialogsReplayAndMenuLeaveTheLevelAsAResultDoes) {
  // From the menu into level 1 (set up), so that the sound manager of the whole run is there.
  open(0);
  app_->scenes().load(2);
  frames(3);
  auto pauseLevel = [&] {
    if (object("panel").activeSelf()) {
      ASSERT_EQ(focus(), "OkButton");
      tap("Return");
      frames(2);
    }
    tap("Escape");
    frames(3);
    ASSERT_TRUE(GameManager::Instance().pause);
    ASSERT_EQ(app_->time().timeScale(), 0);
    ASSERT_TRUE(AudioSystem::of(*app_).paused());
    EXPECT_EQ(focus(), "ResumeBtn");
    EXPECT_TRUE(reachable("PauseReplayBtn"));
    EXPECT_TRUE(reachable("PauseMenuBtn"));
  };
  auto leftAsAResult = [&] {
    const GameManager& gm = GameManager::Instance();
    EXPECT_FALSE(gm.pause);
    EXPECT_FALSE(gm.b_IsDialogOpened);
    EXPECT_FALSE(gm.gamewin || gm.gameover || gm.time);
    EXPECT_EQ(gm.i, 1);
    EXPECT_EQ(app_->time().timeScale(), 1);
  };

  // Esc resumes as before.
  pauseLevel();
  tap("Escape");
  EXPECT_FALSE(GameManager::Instance().pause);
  EXPECT_EQ(app_->time().timeScale(), 1);

  // Replay, by the pointer.
  pauseLevel();
  click("PauseReplayBtn");
  frames(3);
  EXPECT_EQ(app_->scenes().activeName(), "Gameplay");
  EXPECT_TRUE(object("panel").activeSelf()) << "the level from its instruction panel";
  EXPECT_EQ(GameManager::Instance().i_CurrentLevel, 1);
  EXPECT_FALSE(GameManager::Instance().b_IsTimeEnable) << "the clock waits for OK";
  leftAsAResult();
  ASSERT_EQ(focus(), "OkButton");
  tap("Return");
  EXPECT_TRUE(GameManager::Instance().b_IsTimeEnable) << "and OK starts it again";
  EXPECT_FALSE(AudioSystem::of(*app_).paused()) << "with its sound";
  seconds(1);
  EXPECT_LT(GameManager::Instance().f_Munites * 60 + GameManager::Instance().f_Seconds,
            levels::level(1)->minutes * 60 + levels::level(1)->seconds)
      << "the clock runs";

  // Menu, by keys: the ring moved down from Resume, then Enter.
  pauseLevel();
  tap("Down");
  tap("Right");
  ASSERT_EQ(focus(), "PauseMenuBtn");
  tap("Return");
  EXPECT_TRUE(object("loading").activeSelf()) << "the loading screen";
  EXPECT_FALSE(object("PauseDialog").activeSelf());
  EXPECT_FALSE(object("PlayerCar").activeSelf()) << "nothing meets the van under the loading screen";
  leftAsAResult();
  for (int i = 0; i < 600 && app_->scenes().activeName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(app_->scenes().activeName(), "MainMenu");
  leftAsAResult();
  EXPECT_FALSE(AudioSystem::of(*app_).paused()) << "the pause's silence is over";
}

TEST_F(PlayerInputTest, InPlayEnterAndThePadsAPressNothingAndTheRingLeavesTheHudAlone) {
  startLevel(1);
  done_.clear();
  // The stick pushed up or sideways while steering, the D-pad and Tab: no button of play is taken.
  input_->axis("Pad Left Stick Y", -1.0f);
  input_->axis("Pad Left Stick Y", 0.0f);
  for (const char* key : {"Pad Up", "Pad Right", "Tab", "Pad A", "Return"}) {
    tap(key);
    EXPECT_EQ(focus(), "") << key;
    EXPECT_FALSE(GameManager::Instance().pause) << key << " paused the level";
  }
  EXPECT_TRUE(done_.empty());
  // The pause button is still on its own keys, and the dialog it brings takes the ring.
  tap("Pad Start");
  EXPECT_TRUE(GameManager::Instance().pause);
  frames(3);
  EXPECT_EQ(focus(), "ResumeBtn");
  tap("Pad A");
  EXPECT_FALSE(GameManager::Instance().pause);
  frames(3);
  EXPECT_EQ(focus(), "");
}

TEST_F(PlayerInputTest, CSwitchesBetweenTheChaseViewAndTheFarViewOfTheLevel) {
  startLevel(1);
  auto view = [&] {
    std::string drawn;
    for (Camera* c : camerasOn(app_->world()))
      if (c->drawsWorld) drawn = c->object().name();
    return drawn;
  };
  EXPECT_EQ(view(), "ChaseView");
  for (const char* expected : {"FarView", "ChaseView", "FarView"}) {
    tap("C");
    EXPECT_EQ(view(), expected);
  }
  // Both views ride on the chase camera, so the level's own cameras still take over from them.
  object("DRVMainCamera").setActive(false);
  object("CameraLevel1").setActive(true);
  EXPECT_EQ(view(), "CameraLevel1");
  // Paused, the camera button goes with the controls: C does nothing.
  object("CameraLevel1").setActive(false);
  object("DRVMainCamera").setActive(true);
  tap("Escape");
  ASSERT_TRUE(GameManager::Instance().pause);
  tap("C");
  EXPECT_EQ(view(), "FarView");
}

// The frame right after OK already shows the level's own vehicle from behind and above, as the
// frames of play after it do, not from where the camera stood under the panel.
TEST_F(PlayerInputTest, TheFirstFrameOfPlayFramesEachVehicleFromBehind) {
  const struct {
    int level;
    const char* vehicle;
  } cases[] = {{1, "PlayerCar"}, {11, "PlayerBike"}, {12, "Ship"}, {13, "ice cram cycle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    open(2, c.level);
    ASSERT_EQ(focus(), "OkButton");
    tap("Return");  // and one frame of play
    GameObject& camera = object("DRVMainCamera");
    const ChaseCamera& chase = *camera.getComponent<ChaseCamera>();
    ASSERT_NE(chase.target.get(), nullptr);
    const GameObject& vehicle = *chase.target.get();
    EXPECT_EQ(vehicle.name(), c.vehicle);
    Vec3 ahead = vehicle.forward();
    ahead.y = 0;
    ahead = normalized(ahead);
    const Vec3 off = camera.position() - vehicle.position();
    EXPECT_NEAR(dot(off, ahead), -chase.distance, 0.5f) << "behind the vehicle";
    EXPECT_NEAR(off.y, chase.height, 0.5f) << "above it";
    EXPECT_LT(length(off - ahead * dot(off, ahead) - Vec3::up() * off.y), 0.5f) << "right behind it";
    EXPECT_GT(dot(camera.forward(), ahead), 0.8f) << "looking the way it faces";
  }
}
TEST_F(PlayerInputTest, UnknownKeysDoNothingAndARepeatedDownIsOneDown) {
  startLevel(1);
  done_.clear();
  for (const char* key : {"F7", "Q", "Pad Guide", "Keypad 5", ""}) tap(key);
  EXPECT_TRUE(done_.empty());
  input_->inputDown("Up");
  input_->inputDown("Up");  // the key's repeat
  input_->inputUp("Up");
  EXPECT_FALSE(pedal("Gas").pressed) << "one up lets go of one down";
}

TEST_F(PlayerInputTest, LosingTheFocusOrThePadLetsGoOfEverythingAndPausesTheLevel) {
  startLevel(1);
  input_->inputDown("Up");
  input_->inputDown("Left");
  input_->releaseAll();
  EXPECT_FALSE(pedal("Gas").pressed);
  EXPECT_FALSE(pedal("SteerLeft").pressed);
  EXPECT_FALSE(input_->isHeld("Up"));
  EXPECT_TRUE(GameManager::Instance().pause);
  tap("Escape");
  ASSERT_FALSE(GameManager::Instance().pause);
  frames(2);
  // A pad unplugged lets go of the pad's inputs only.
  input_->axis("Pad Right Trigger", 1.0f);
  input_->inputDown("Space");
  EXPECT_TRUE(pedal("Gas").pressed);
  input_->releaseAll("Pad ");
  EXPECT_FALSE(pedal("Gas").pressed);
  EXPECT_TRUE(pedal("Handbrake").pressed);
  EXPECT_TRUE(GameManager::Instance().pause);
}

TEST_F(PlayerInputTest, TheKeyAndThePadHoldingOnePedalLetGoWhenBothAreUp) {
  startLevel(1);
  input_->inputDown("Up");
  input_->axis("Pad Right Trigger", 0.9f);
  input_->inputUp("Up");
  EXPECT_TRUE(pedal("Gas").pressed);
  input_->axis("Pad Right Trigger", 0.1f);
  EXPECT_FALSE(pedal("Gas").pressed);
}

TEST_F(PlayerInputTest, TheMainMenuFocusesPlayAndEscapeAsksWhetherToQuit) {
  open(0);
  seconds(5);  // the buttons slide in
  EXPECT_EQ(focus(), "BtnPlay");
  tap("Down");
  EXPECT_EQ(focus(), "BtnSetting") << "the button right under Play";
  tap("Up");
  EXPECT_EQ(focus(), "BtnPlay");
  tap("Tab");
  EXPECT_NE(focus(), "BtnPlay");
  tap("Shift+Tab");
  EXPECT_EQ(focus(), "BtnPlay");
  tap("Escape");
  seconds(3);  // the dialog slides in
  EXPECT_TRUE(UiInput::of(*app_).whyNotReachable(object("QuitYes")).empty()) << "the quit dialog is up";
  EXPECT_EQ(focus(), "QuitNo") << "the dialog starts on staying";
  tap("Return");  // No
  seconds(3);
  EXPECT_FALSE(UiInput::of(*app_).whyNotReachable(object("QuitYes")).empty());
}

TEST_F(PlayerInputTest, KeysAndTheMouseAnswerOnlyThePopupOnTopNeverTheButtonsOfThePanelUnderIt) {
  open(0, 1, /*firstLaunch=*/true);
  seconds(2);
  ASSERT_TRUE(reachable("AcceptBtn")) << "the consent question is up";
  click("PrivacyBtn");
  ASSERT_TRUE(reachable("PrivacyOkayBtn")) << "the privacy popup is up";
  EXPECT_FALSE(reachable("AcceptBtn")) << "the popup's backdrop covers the question's buttons";
  // The mouse on the question's Yes, where it shows through the popup's dimmed backdrop, answers
  // nothing either.
  click("AcceptBtn");
  EXPECT_FALSE(app_->store().hasKey("ConsentSet")) << "a click through the popup answered the question";
  EXPECT_TRUE(object("privacyPanel").activeSelf());
  EXPECT_EQ(focus(), "PrivacyOkayBtn");
  for (const char* key : {"Left", "Right", "Down", "Tab", "Shift+Tab"}) {
    tap(key);
    EXPECT_EQ(focus(), "PrivacyOkayBtn") << key << " leaves the popup";
  }
  tap("Return");
  EXPECT_FALSE(object("privacyPanel").activeSelf()) << "Enter closed the popup";
  EXPECT_FALSE(app_->store().hasKey("ConsentSet")) << "and answered nothing under it";
  EXPECT_TRUE(reachable("AcceptBtn"));
  // The question is on top again: its own first choice takes the ring, and Enter answers it.
  EXPECT_EQ(focus(), "AcceptBtn");
}

TEST_F(PlayerInputTest, EnterMashedThroughALevelsLoadWaitsForItsInstructionPanel) {
  open(1);  // level selection, level 1 open
  // Enter on the card, and on and on through the loading screen, until the level's scene is in.
  for (int i = 0; i < 600 && app_->scenes().activeName() != "Gameplay"; ++i) tap("Return");
  ASSERT_EQ(app_->scenes().activeName(), "Gameplay");
  // The scene is in, not set up and not drawn: the mouse on OK's place and Enter press nothing.
  click("OkButton", /*thenFrame=*/false);
  tap("Return");
  EXPECT_TRUE(object("panel").activeSelf()) << "the instruction panel is up";
  EXPECT_FALSE(GameManager::Instance().b_IsTimeEnable) << "the clock waits for OK";
  EXPECT_EQ(focus(), "OkButton");
  // Now the panel is there, the next Enter does what its OK does.
  tap("Return");
  frames(2);
  EXPECT_FALSE(object("panel").activeSelf());
  EXPECT_TRUE(GameManager::Instance().b_IsTimeEnable) << "the clock runs";
  EXPECT_TRUE(reachable("PauseBtn")) << "the HUD is up";
  for (const LogLine& l : app_->log().lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  tap("Escape");
  frames(30);
  EXPECT_TRUE(reachable("ResumeBtn")) << "Esc pauses the level";
}

TEST_F(PlayerInputTest, TheHelpListsTheKeysOfWhatIsOnTheScreen) {
  startLevel(1);
  auto find = [&](const std::string& what) -> HelpLine {
    for (const HelpLine& l : input_->help())
      if (l.what == what) return l;
    return {};
  };
  EXPECT_EQ(find("Gas / forward").keys, "Up / W");
  EXPECT_EQ(find("Gas / forward").pad, "RT");
  EXPECT_EQ(find("Steer left").keys, "Left / A");
  EXPECT_EQ(find("Steer left").pad, "Left stick");
  EXPECT_EQ(find("Move the focus").keys, "") << "in play the ring has nowhere to go";
  EXPECT_EQ(find("Handbrake").keys, "Space");
  EXPECT_EQ(find("Lever ahead").keys, "") << "no ship in level 1";
  EXPECT_EQ(find("Wheel / buttons").keys, "M");
  EXPECT_EQ(find("Wheel / buttons").pad, "L3");
  EXPECT_EQ(find("Extra time for an advert").pad, "") << "no offer with two minutes on the clock";
  tap("H");
  EXPECT_TRUE(input_->helpShown());
  input_->inputDown("Up");
  EXPECT_FALSE(pedal("Gas").pressed) << "the help covers the screen";
  input_->inputUp("Up");
  tap("Escape");
  EXPECT_FALSE(input_->helpShown());
  EXPECT_FALSE(GameManager::Instance().pause) << "Esc closed the help only";
  // On the pause dialog the ring has a button to go to and to press.
  tap("Escape");
  frames(3);
  EXPECT_EQ(find("Move the focus").keys, "Arrows");
  EXPECT_EQ(find("Press the focused button").pad, "A");
  EXPECT_EQ(find("Camera").keys, "") << "the camera button is put away with the controls";
}

TEST_F(PlayerInputTest, TheBikesButtonsAndTheShipsLeverAreOnTheSameKeys) {
  startLevel(11);
  input_->inputDown("W");
  auto* forward = object("Forward").getComponent(std::string("Controller_bike_orn"));
  ASSERT_NE(forward, nullptr);
  EXPECT_TRUE(UiInput::of(*app_).isHeld(object("Forward")));
  input_->inputUp("W");
  EXPECT_FALSE(UiInput::of(*app_).isHeld(object("Forward")));
}

// Each vehicle's help names its own controls, the keyboard's and the pad's.
TEST_F(PlayerInputTest, TheHelpOfEachVehicleNamesItsKeysAndPadButtons) {
  struct Case {
    int level;
    double drive;  // seconds on Up first
    std::string what, keys, pad;
    std::string absent;  // a line this level's help leaves out
  };
  const Case cases[] = {
      {11, 0, "Steer left", "Left / A", "Left stick", "Boost"},  // the boost is for a fast bike
      {11, 3, "Boost", "Shift", "RB", "The farmer waves"},
      {12, 0, "Lever ahead", "Up / W", "RT", "Boost"},
      {12, 0, "Steer right", "Right / D", "Left stick", "The farmer waves"},
      {13, 0, "The farmer waves", "F", "RB", "Boost"},
      {13, 0, "Gas / forward", "Up / W", "RT", "Brake / reverse"},
      // R resets the level's own vehicle, and the help says which.
      {1, 0, "Reset the car", "R", "Y", "Reset the vehicle"},
      {11, 0, "Reset the motorbike", "R", "Y", "Reset the car"},
      {12, 0, "Reset the ship", "R", "Y", "Reset the car"},
      {13, 0, "Reset the tricycle", "R", "Y", "Reset the car"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ": " + c.what);
    startLevel(c.level);
    input_->inputDown("Up");
    seconds(c.drive);
    const std::vector<HelpLine> lines = input_->help();
    auto line = std::find_if(lines.begin(), lines.end(), [&](const HelpLine& l) { return l.what == c.what; });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->keys, c.keys);
    EXPECT_EQ(line->pad, c.pad);
    EXPECT_TRUE(
        std::none_of(lines.begin(), lines.end(), [&](const HelpLine& l) { return l.what == c.absent; }));
    input_->inputUp("Up");
  }
}

// The ship steers on the car's wheel or buttons: M (the HUD's mode button) switches the ship's own
// set, and the arrows then turn its wheel.
TEST_F(PlayerInputTest, OnTheShipTheModeButtonSwitchesTheShipsSteering) {
  startLevel(12);
  const CarController& ship = *object("Ship").getComponent<CarController>();
  ASSERT_FALSE(ship.steeringWheel);
  tap("M");
  EXPECT_TRUE(ship.steeringWheel);
  EXPECT_TRUE(object("SteeringControls").activeInHierarchy());
  EXPECT_FALSE(object("ButtonControlsGroup").activeInHierarchy());
  input_->inputDown("Left");
  seconds(0.5);
  EXPECT_LT(object("SteeringWheelControl").getComponent<SteeringWheel>()->input, -0.5f) << "the wheel turns";
  input_->inputUp("Left");
  tap("M");
  EXPECT_FALSE(ship.steeringWheel);
  EXPECT_TRUE(object("ButtonControlsGroup").activeInHierarchy());
}

TEST_F(PlayerInputTest, TheShipsLeverStepsThroughItsBands) {
  startLevel(12);
  Slider* lever = object("Lever").getComponent<Slider>();
  ASSERT_NEAR(lever->value(), 0.5f, 1e-4f);
  tap("Up");
  EXPECT_NEAR(lever->value(), 0.375f, 1e-4f);
  tap("Up");
  tap("Up");
  tap("Up");
  EXPECT_NEAR(lever->value(), 0.09f, 1e-4f) << "full ahead is the end";
  tap("Down");
  EXPECT_NEAR(lever->value(), 0.225f, 1e-4f);
}

TEST_F(PlayerInputTest, AFocusedTextFieldTakesTypedTextAndItsKeysDoNotDrive) {
  open(6);
  seconds(2);  // the panel slides in
  // To the field with the keys, and into it with Enter.
  for (int i = 0; i < 4 && focus() != "NameInput"; ++i) tap("Tab");
  ASSERT_EQ(focus(), "NameInput");
  tap("Return");
  ASSERT_TRUE(input_->typing());
  done_.clear();
  input_->text("Zoë");
  tap("W");  // types (the text arrives on its own), drives nothing
  tap("Backspace");
  input_->text("ë!");
  EXPECT_EQ(object("NameInput").getComponent<TextInput>()->text(), "Zoë!");
  tap("Return");  // done
  EXPECT_FALSE(input_->typing());
  EXPECT_EQ(
      (std::vector<InputDone::Kind>{InputDone::Type, InputDone::Erase, InputDone::Type, InputDone::Submit}),
      done_);
}

// On the name screen Enter in the field is its Play: refused on an empty name (the prompt red, the
// field still taking the keys), taken with a name. Esc leaves the field and starts nothing.
TEST_F(PlayerInputTest, EnterInTheNameFieldIsItsPlayAndEscLeavesIt) {
  open(6);
  seconds(2);  // the panel slides in
  click("NameInput");
  ASSERT_TRUE(input_->typing());
  tap("Return");
  EXPECT_TRUE(object("Prompt").getComponent<TextLabel>()->color == (Color{1, 0, 0, 1})) << "an empty name";
  EXPECT_TRUE(input_->typing()) << "the name is typed straight on";
  input_->text("Zoë");
  tap("Escape");
  EXPECT_FALSE(input_->typing());
  EXPECT_EQ(app_->scenes().activeName(), "PlayerName");
  EXPECT_FALSE(app_->store().hasKey("USER_NAME"));
  click("NameInput");
  tap("Return");
  EXPECT_EQ(app_->scenes().activeName(), "Gameplay");
  EXPECT_EQ(app_->store().getString("USER_NAME"), "Zoë");
  EXPECT_EQ((std::vector<InputDone::Kind>{InputDone::ScreenDown, InputDone::ScreenUp, InputDone::Submit,
                                          InputDone::Type, InputDone::Leave, InputDone::ScreenDown,
                                          InputDone::ScreenUp, InputDone::Submit}),
            done_);
}

// A pad cannot type: in the field its A is Enter, its B is Esc, and its D-pad leaves the field and
// moves the focus ring as it does anywhere else, so a pad alone never gets stuck in it.
TEST_F(PlayerInputTest, APadInTheNameFieldConfirmsLeavesOrMovesOn) {
  open(6);
  seconds(2);
  for (int i = 0; i < 4 && focus() != "NameInput"; ++i) tap("Pad Down");
  for (int i = 0; i < 4 && focus() != "NameInput"; ++i) tap("Pad Up");
  ASSERT_EQ(focus(), "NameInput");
  tap("Pad A");
  ASSERT_TRUE(input_->typing());
  tap("Pad A");
  EXPECT_TRUE(object("Prompt").getComponent<TextLabel>()->color == (Color{1, 0, 0, 1}))
      << "A is the field's Play";
  tap("Pad B");
  EXPECT_FALSE(input_->typing());
  EXPECT_EQ(app_->scenes().activeName(), "PlayerName") << "B left the field, nothing more";
  ASSERT_EQ(focus(), "NameInput");
  tap("Pad A");
  ASSERT_TRUE(input_->typing());
  tap("Pad Down");
  EXPECT_FALSE(input_->typing());
  EXPECT_NE(focus(), "NameInput") << "the D-pad moved the ring on";
}

TEST_F(PlayerInputTest, TheMouseHoldsAPedalWhileItsButtonIsDownAndHidesTheRing) {
  startLevel(1);
  UiInput& ui = UiInput::of(*app_);
  const UiNode* node = ui.layout().find(object("Gas"));
  ASSERT_NE(node, nullptr);
  const Vec2 at = ui.layout().screenBox(*node).centre();
  EXPECT_TRUE(input_->ringShown());
  input_->mouseMove(at);
  input_->mouseDown(at);
  EXPECT_FALSE(input_->ringShown()) << "the ring is for the keys and the pad";
  EXPECT_TRUE(pedal("Gas").pressed);
  frames(10);
  EXPECT_TRUE(pedal("Gas").pressed);
  input_->mouseUp(at);
  EXPECT_FALSE(pedal("Gas").pressed);
  tap("Tab");
  EXPECT_TRUE(input_->ringShown());
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

// The README's table of keys: each binding's row names what it does and every key and pad button
// the help shows for it, in the row's keyboard and gamepad cells.
TEST(BindingTableTest, TheReadmeListsEveryBindingWithItsKeysAndPadButtons) {
  std::ifstream in(std::filesystem::path(MILKRUN_ASSETS_DIR).parent_path() / "README.md");
  ASSERT_TRUE(in) << "no README";
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto trim = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // The table's rows under "## Playing", as cells.
  std::vector<std::vector<std::string>> rows;
  bool playing = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) playing = line == "## Playing";
    if (!playing || line.size() < 2 || line.front() != '|') continue;
    std::vector<std::string> cells;
    std::stringstream cut(line.substr(1));
    for (std::string cell; std::getline(cut, cell, '|');) cells.push_back(trim(cell));
    if (cells.size() >= 3) rows.push_back(cells);
  }
  ASSERT_FALSE(rows.empty()) << "no table of keys under \"## Playing\"";
  // The names in a cell: "Up / W, Down / S" holds Up, W, Down and S.
  auto names = [&](const std::string& cell) {
    std::vector<std::string> out;
    std::string name;
    for (char c : cell + ",") {
      if (c == '/' || c == ',') {
        if (!trim(name).empty()) out.push_back(lower(trim(name)));
        name.clear();
      } else {
        name += c;
      }
    }
    return out;
  };
  for (const InputBinding& b : game::inputBindings().bindings) {
    const std::vector<std::string>* row = nullptr;
    for (const auto& r : rows)
      if (r[2].rfind(b.what, 0) == 0 || r[2].find(", " + b.what) != std::string::npos) {
        row = &r;
        break;
      }
    ASSERT_NE(row, nullptr) << "the README does not say what \"" << b.what << "\" does";
    for (const std::string& input : b.inputs) {
      const std::string label = PlayerInput::helpLabel(b, input);
      if (label.empty()) continue;
      const std::vector<std::string> listed = names((*row)[PlayerInput::isPadInput(input) ? 1 : 0]);
      EXPECT_NE(std::find(listed.begin(), listed.end(), lower(label)), listed.end())
          << "the README's row for \"" << b.what << "\" does not name " << label << " (" << input << ")";
    }
  }
}

}  // namespace
}  // namespace mr::test
