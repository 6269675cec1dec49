// Playing with the keyboard and a pad in a real window: keys sent by xdotool to the game's
// window, a virtual game controller seen through SDL's game controller API, and a play recorded
// in the window and replayed headless.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_config.h"
#include "app/input_bindings.h"
#include "app/registration.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/anim/animation.h"
#include "platform/device/device.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/ui_input.h"
#include "tests/desktop/game_window.h"
#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

extern char** environ;

namespace mr::test {
namespace {

using nlohmann::json;

TEST(KeyboardInWindowTest, EnterStartsLevelOneUpDrivesTheCarAndEscapePauses) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // The script waits for the player: each step holds until the keys have done their part. Its
  // frames are the fixed ones of a script, so the test holds Up until two seconds of the game have
  // passed since the gas pedal went down, which the script marks with a screenshot.
  const auto shown = dir.path() / "panel.png", marker = dir.path() / "two-seconds.png";
  auto script = dir.write(
      "keys.json", R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"until": {"until": {"active": "OkButton"}, "timeout": 60}},
    {"screenshot": ")" +
                       shown.string() + R"("},
    {"until": {"until": {"inactive": "panel"}, "timeout": 120}},
    {"until": {"until": {"field": {"object": "Gas", "component": "PedalButton", "field": "pressed", "value": true}},
               "timeout": 120}},
    {"dump": {"object": "PlayerCar"}},
    {"seconds": 2},
    {"screenshot": ")" +
                       marker.string() + R"("},
    {"until": {"until": {"active": "PauseDialog"}, "timeout": 120}},
    {"dump": {"object": "PlayerCar"}},
    {"dump": "game_manager"}]})");
  const auto trace = dir.path() / "trace.jsonl";
  Game game(dir,
            {"--window", "--script", script.string(), "--trace", trace.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  for (int i = 0; i < 600 && !std::filesystem::exists(shown) && game.running(); ++i) sleepFor(0.1);
  sleepFor(0.5);
  game.key("Return");
  sleepFor(0.5);
  game.down("Up");
  for (int i = 0; i < 1200 && !std::filesystem::exists(marker) && game.running(); ++i) sleepFor(0.1);
  game.up("Up");
  game.key("Escape");
  ASSERT_EQ(game.wait(120), 0) << game.err();

  std::vector<json> dumps;
  for (const json& l : traceOf(trace))
    if (l["type"] == "dump") dumps.push_back(l);
  ASSERT_EQ(dumps.size(), 3u);
  const json a = dumps[0]["data"]["position"], b = dumps[1]["data"]["position"];
  const double metres =
      std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>());
  EXPECT_GT(metres, 3.0) << "Up held for two seconds drove the car from " << a << " to " << b;
  EXPECT_EQ(dumps[2]["data"]["pause"], true) << "Esc paused the level";
}

// The script's start: level 1's instruction panel up (marker "panel.png"), then, once the test's
// Enter has started the level, a second in play (marker "play.png").
std::string levelOneInPlay(const ScratchDir& dir, const std::string& then) {
  return R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"until": {"until": {"active": "OkButton"}, "timeout": 60}},
    {"seconds": 1},
    {"screenshot": ")" +
         (dir.path() / "panel.png").string() + R"("},
    {"until": {"until": {"inactive": "panel"}, "timeout": 120}},
    {"seconds": 1},
    {"screenshot": ")" +
         (dir.path() / "play.png").string() + R"("},
    )" + then +
         "]}";
}

TEST(KeyboardInWindowTest, CSwitchesTheDrawnViewToTheFarCameraAndBack) {
  NEED_XDOTOOL();
  ScratchDir dir;
  const auto far = dir.path() / "far.png", back = dir.path() / "back.png";
  auto script = dir.write("camera.json", levelOneInPlay(dir, R"(
    {"until": {"until": {"active": "FarView"}, "timeout": 120}},
    {"seconds": 0.5},
    {"screenshot": ")" + far.string() + R"("},
    {"until": {"until": {"inactive": "FarView"}, "timeout": 120}},
    {"seconds": 0.5},
    {"screenshot": ")" + back.string() + R"("})"));
  Game game(dir, {"--window", "--script", script.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, dir.path() / "panel.png")) << game.err();
  game.key("Return");
  ASSERT_TRUE(waitFor(game, dir.path() / "play.png")) << game.err();
  game.key("c");
  ASSERT_TRUE(waitFor(game, far)) << game.err();
  game.key("c");
  ASSERT_EQ(game.wait(120), 0) << game.err();

  // The van's blue rear doors fill the middle of the chase view; from the far camera, higher and
  // further back, they are a small patch; C again brings the chase view back.
  auto doors = [](const std::filesystem::path& f) { return load(f).share(0.3, 0.45, 0.7, 0.9, vanBlue); };
  const double chase = doors(dir.path() / "play.png"), away = doors(far), again = doors(back);
  EXPECT_GT(chase, 0.15) << "the van from behind";
  EXPECT_LT(away, chase / 3) << "the far view";
  EXPECT_NEAR(again, chase, 0.05) << "the chase view again";
}

TEST(KeyboardInWindowTest, MAndAClickOnTheModeButtonSwitchTheSteeringSetTheIconOffers) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // After each press the icon on view offers the other set, and the set on view is the car's.
  auto wheel = [](bool on) {
    const std::string icon = on ? "ControllerButton" : "SteeringButton";
    const std::string other = on ? "SteeringButton" : "ControllerButton";
    return R"({"until": {"until": {"active": ")" + icon + R"("}, "timeout": 120}},
      {"expect": {"all": [{"inactive": ")" +
           other + R"("},
        {")" +
           std::string(on ? "active" : "inactive") + R"(": "SteeringControls"},
        {")" +
           std::string(on ? "inactive" : "active") + R"(": "ButtonControlsGroup"},
        {"field": {"object": "PlayerCar", "component": "CarController", "field": "steeringWheel", "value": )" +
           std::string(on ? "true" : "false") + "}}]}}";
  };
  const auto wheelShot = dir.path() / "wheel.png", buttonsShot = dir.path() / "buttons.png";
  auto script =
      dir.write("mode.json",
                levelOneInPlay(dir, wheel(false) + ", " + wheel(true) +
                                        R"(, {"seconds": 0.5}, {"screenshot": ")" + wheelShot.string() +
                                        R"("}, )" + wheel(false) + R"(, {"seconds": 0.5}, {"screenshot": ")" +
                                        buttonsShot.string() + R"("}, )" + wheel(true)));
  Game game(dir, {"--window", "--script", script.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, dir.path() / "panel.png")) << game.err();
  game.key("Return");
  ASSERT_TRUE(waitFor(game, dir.path() / "play.png")) << game.err();
  game.key("m");
  ASSERT_TRUE(waitFor(game, wheelShot)) << game.err();
  // The mode button stands in the HUD's top row, the third from the right.
  game.click(1000, 110);
  ASSERT_TRUE(waitFor(game, buttonsShot)) << game.err();
  game.key("m");
  ASSERT_EQ(game.wait(120), 0) << game.err();

  // The wheel on view is a white rim and spokes round a dark hub, not a blank disc.
  const Shot shot = load(wheelShot);
  auto white = [](Shot::Px p) { return p.r > 220 && p.g > 220 && p.b > 220; };
  auto dark = [](Shot::Px p) { return p.r + p.g + p.b < 330; };
  EXPECT_GT(shot.share(0.125, 0.74, 0.15, 0.775, dark), 0.8) << "the hub";
  const double rimAndSpokes = shot.share(0.04, 0.58, 0.235, 0.93, white);
  EXPECT_GT(rimAndSpokes, 0.15);
  EXPECT_LT(rimAndSpokes, 0.6);
}

TEST(KeyboardInWindowTest, TheDebugOverlayTakesTheKeysAndClicksItWantsBeforeTheGame) {
  NEED_XDOTOOL();
  ScratchDir dir;
  const auto steering = dir.path() / "steering.png";
  auto script = dir.write("overlay.json", levelOneInPlay(dir, R"(
    {"until": {"until": {"field": {"object": "SteerLeft", "component": "PedalButton", "field": "pressed", "value": true}},
               "timeout": 120}},
    {"screenshot": ")" + steering.string() + R"("})"));
  Game game(dir, {"--window", "--script", script.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, dir.path() / "panel.png")) << game.err();
  game.key("F1");
  sleepFor(1.0);
  // Held down on the overlay's title bar, the mouse drags its window: the overlay wants the keys
  // then, and the Enter that would start the level is its own.
  game.pointTo(200, 20);
  sleepFor(0.5);
  game.xdo("mousedown 1");
  sleepFor(0.5);
  game.key("Return");
  sleepFor(2.0);
  game.xdo("mouseup 1");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "play.png")) << "the game took the overlay's Enter";
  sleepFor(0.5);
  game.key("Return");
  ASSERT_TRUE(waitFor(game, dir.path() / "play.png")) << game.err();
  // The left steering button lies under the overlay's window: a press there is the overlay's.
  game.pointTo(110, 580);
  sleepFor(0.5);
  game.xdo("mousedown 1");
  sleepFor(2.0);
  game.xdo("mouseup 1");
  EXPECT_FALSE(std::filesystem::exists(steering)) << "the game took a click on the overlay";
  // With the overlay put away (F1), the same press holds the steering button.
  game.key("F1");
  sleepFor(0.5);
  game.pointTo(112, 580);
  sleepFor(0.3);
  game.xdo("mousedown 1");
  EXPECT_TRUE(waitFor(game, steering, 60)) << game.err();
  game.xdo("mouseup 1");
  ASSERT_EQ(game.wait(120), 0) << game.err();
}

TEST(KeyboardInWindowTest, APlayRecordedInTheWindowReplaysHeadlessToTheSameResult) {
  NEED_XDOTOOL();
  ScratchDir dir;
  const auto recording = dir.path() / "play.json", played = dir.path() / "played.jsonl";
  Game game(dir, {"--fresh", "--record", recording.string(), "--trace", played.string(), "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  // A first launch: the consent and privacy panels, Play, the level selection's play (its
  // interstitial holds the game while it is up), level 1's OK, a drive on the gas pedal with a
  // turn, and the pause.
  for (const char* k : {"Return", "Return", "Return", "Return"}) {
    sleepFor(3.0);
    game.key(k);
  }
  sleepFor(9.0);
  game.key("Return");
  sleepFor(1.0);
  game.down("Up");
  sleepFor(1.0);
  game.key("Left");
  sleepFor(0.5);
  game.up("Up");
  game.key("Escape");
  sleepFor(1.0);
  game.quit();
  ASSERT_EQ(game.wait(30), 0) << game.err();

  const auto replayed = dir.path() / "replayed.jsonl";
  RunResult replay =
      runArgs(dir, {"--headless", "--fresh", "--script", recording.string(), "--trace", replayed.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.err.find("recorded by"), std::string::npos) << "the same build: " << replay.err;
  // Everything the game did, at the same frames and times; the window's close is not part of the
  // play.
  auto what = [](const std::filesystem::path& f) {
    std::vector<json> out;
    for (const json& l : traceOf(f))
      if (l["type"] != "quit") out.push_back(l);
    return out;
  };
  const std::vector<json> a = what(played), b = what(replayed);
  std::vector<std::string> scenes;
  for (const json& l : a)
    if (l["type"] == "scene") scenes.push_back(l["name"]);
  // How far the keys got depends on how fast this machine drew the screens (a key that came
  // before its button was up did nothing); the menu and the level selection it always reaches.
  ASSERT_GE(scenes.size(), 2u);
  EXPECT_EQ(scenes[1], "LevelSelection");
  int analytics = 0, prefs = 0;
  for (const json& l : a) analytics += l["type"] == "analytics", prefs += l["type"] == "prefs";
  EXPECT_GE(analytics, 1);
  EXPECT_GE(prefs, 3);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
}

// ---------------------------------------------------------------- a virtual game controller

class VirtualPadTest : public ::testing::Test {
 protected:
  virtual int level() const { return 1; }
  virtual int scene() const { return 2; }  // the gameplay scene
  void SetUp() override {
    registerAllTypes(types_);
    app_ = std::make_unique<App>(types_, game::appConfig(types_));
    GameManager::Instance().i_CurrentLevel = level();
    input_ = &PlayerInput::install(*app_, game::inputBindings());
    sdl_ = std::make_unique<SdlInput>([this] { return input_; });
    input_->setRumble([this] { sdl_->rumble(); });
    app_->store().setInt("FIRSTTIME", 0);  // the first start's tutorial has been seen
    ASSERT_TRUE(app_->launch(scene()));
    frames(2);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.Rumble = [](void*, Uint16 low, Uint16 high) -> int {
      rumbles += low > 0 || high > 0;
      return 0;
    };
    rumbles = 0;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(index_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    pump();
    ASSERT_EQ(sdl_->padCount(), 1) << "the pad was plugged in";
  }
  void TearDown() override {
    if (stick_) SDL_JoystickClose(stick_);
    if (index_ >= 0 && SDL_JoystickIsVirtual(index_)) SDL_JoystickDetachVirtual(index_);
    pump();
    sdl_.reset();
  }
  void pump() {
    SDL_Event e;
    SDL_PumpEvents();
    while (SDL_PollEvent(&e)) sdl_->handleEvent(e);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (sdl_) pump();
      app_->frame(1.0 / 60.0);
    }
  }
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60))); }
  void axis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_JoystickSetVirtualAxis(stick_, a, value);
    frames(1);
  }
  void button(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(stick_, b, 1);
    frames(1);
    SDL_JoystickSetVirtualButton(stick_, b, 0);
    frames(1);
  }
  GameObject& object(const std::string& name) {
    GameObject* o = app_->world().find(name);
    if (!o) o = app_->world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }

  TypeRegistry types_;
  std::unique_ptr<App> app_;
  PlayerInput* input_ = nullptr;
  std::unique_ptr<SdlInput> sdl_;
  int index_ = -1;
  SDL_Joystick* stick_ = nullptr;
  static inline int rumbles = 0;
};

TEST_F(VirtualPadTest, AConfirmsTheInstructionPanelAndTheRightTriggerDrivesTheCar) {
  ASSERT_TRUE(object("panel").activeSelf());
  button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_FALSE(object("panel").activeSelf()) << "A pressed the focused OK";
  GameObject& car = object("PlayerCar");
  const Vec3 from = car.position();
  SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  frames(120);
  EXPECT_TRUE(object("Gas").getComponent<PedalButton>()->pressed);
  const Vec3 to = car.position();
  EXPECT_GT(length(Vec3{to.x - from.x, 0, to.z - from.z}), 3.0f) << "two seconds on the trigger";
  // A trigger's axis runs over the whole range: its lowest value is the trigger let go.
  SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  frames(1);
  EXPECT_FALSE(object("Gas").getComponent<PedalButton>()->pressed);
}

TEST_F(VirtualPadTest, InPlayAPressesNothingAndStartPauses) {
  button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_FALSE(object("panel").activeSelf());
  frames(3);
  EXPECT_EQ(input_->focused(), nullptr) << "the ring sits on no button of play";
  // Steering with the stick pushed up, then A, as a player driving might: nothing is pressed.
  SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  frames(2);
  SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
  button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(GameManager::Instance().pause) << "A paused the level";
  EXPECT_FALSE(object("PauseDialog").activeSelf());
  button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(GameManager::Instance().pause);
  frames(3);
  button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(GameManager::Instance().pause) << "A pressed the pause dialog's Resume";
}

TEST_F(VirtualPadTest, ThePadsOwnButtonsOfPlaySwitchTheSteeringAndTakeTheOfferOfExtraTime) {
  button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_FALSE(object("panel").activeSelf());
  frames(3);
  const CarController& car = *object("PlayerCar").getComponent<CarController>();
  ASSERT_FALSE(car.steeringWheel);
  // L3, the steering stick pressed in, is the HUD's mode button.
  button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
  EXPECT_TRUE(car.steeringWheel);
  EXPECT_TRUE(object("SteeringControls").activeInHierarchy()) << "the wheel is on view";
  // The stick turns the wheel as a drag does.
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_LT(object("SteeringWheelControl").getComponent<Slider>()->value(), -0.9f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
  EXPECT_FALSE(car.steeringWheel);
  EXPECT_TRUE(object("ButtonControlsGroup").activeInHierarchy()) << "the buttons are back";

  // D-pad up does nothing while the offer is not made, and takes it when its button is up.
  const GameController& game = *object("GamePlay").getComponent<GameController>();
  button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_FALSE(game.PermissionForAd->activeSelf());
  GameManager::Instance().f_Munites = 0;  // set-up: the clock near its end
  GameManager::Instance().f_Seconds = 20;
  frames(3);
  ASSERT_TRUE(object("WatchVideoBtn").activeInHierarchy());
  button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_TRUE(game.PermissionForAd->activeSelf()) << "D-pad up asked to show the advert";
}

TEST_F(VirtualPadTest, TheDevicesVibrationIsARumbleOnThePad) {
  app_->device().vibrate();
  EXPECT_EQ(rumbles, 1);
}

TEST_F(VirtualPadTest, APadUnpluggedMidLevelLetsGoAndPausesTheLevel) {
  button(SDL_CONTROLLER_BUTTON_A);
  SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  frames(10);
  ASSERT_TRUE(object("Gas").getComponent<PedalButton>()->pressed);
  SDL_JoystickClose(stick_);
  stick_ = nullptr;
  SDL_JoystickDetachVirtual(index_);
  index_ = -1;
  frames(2);
  EXPECT_EQ(sdl_->padCount(), 0);
  EXPECT_FALSE(object("Gas").getComponent<PedalButton>()->pressed);
  EXPECT_TRUE(GameManager::Instance().pause);
}

// Every kind of vehicle, the car and the three that have their own controls (the motorbike's
// buttons, the ship's lever, the tricycle's plates): the right trigger drives each forward and the
// left stick turns each the way it turns the car.
struct PadLevel {
  int level;
  const char* vehicle;
  float metres;  // at least this far forward in three seconds on the trigger
};

class VirtualPadVehicleTest : public VirtualPadTest, public ::testing::WithParamInterface<PadLevel> {
 protected:
  int level() const override { return GetParam().level; }
};

TEST_P(VirtualPadVehicleTest, TheRightTriggerDrivesItForwardAndTheStickTurnsIt) {
  button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_FALSE(object("panel").activeSelf()) << "A pressed the instruction panel's OK";
  frames(3);
  GameObject& vehicle = object(GetParam().vehicle);
  const Vec3 from = vehicle.position(), ahead = vehicle.forward();
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  seconds(3);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  const Vec3 moved = vehicle.position() - from;
  EXPECT_GT(moved.x * ahead.x + moved.z * ahead.z, GetParam().metres)
      << "it moved " << moved.x << ", " << moved.z;
  // On the trigger again, the stick hard left turns it left (its yaw falls).
  const float yaw = vehicle.eulerAngles().y;
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  seconds(1.5);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  float turned = vehicle.eulerAngles().y - yaw;
  while (turned > 180) turned -= 360;
  while (turned < -180) turned += 360;
  EXPECT_LT(turned, -5.0f) << "the stick turned it left by " << turned << " degrees";
}

INSTANTIATE_TEST_SUITE_P(Levels, VirtualPadVehicleTest,
                         ::testing::Values(PadLevel{1, "PlayerCar", 4}, PadLevel{11, "PlayerBike", 10},
                                           PadLevel{12, "Ship", 4}, PadLevel{13, "ice cram cycle", 2}),
                         [](const auto& param) { return "Level" + std::to_string(param.param.level); });

class VirtualPadFirstLaunchTest : public VirtualPadTest {
 protected:
  int scene() const override { return 0; }  // the main menu, as the game starts
};

TEST_F(VirtualPadFirstLaunchTest, APadAloneGoesThroughTheMenusIntoLevelOneAndDrives) {
  // The first launch asks for the advert consent and shows the privacy panel; then the menu's
  // Play, the level selection's level, its advert and the instruction panel's OK. Each is A on
  // the button the ring starts on, once its screen has come up.
  std::vector<std::string> seen;
  auto inPlay = [&] {
    return app_->scenes().activeName() == "Gameplay" && !object("panel").activeSelf() &&
           object("PauseBtn").activeInHierarchy();
  };
  for (int i = 0; i < 16 && !inPlay(); ++i) {
    seconds(2);
    const GameObject* f = input_->focused();
    seen.push_back(app_->scenes().activeName() + ":" + (f ? f->name() : "-"));
    button(SDL_CONTROLLER_BUTTON_A);
  }
  std::string walk;
  for (const std::string& s : seen) walk += s + " ";
  ASSERT_TRUE(inPlay()) << "A alone got as far as: " << walk;
  EXPECT_EQ(GameManager::Instance().i_CurrentLevel, 1);
  EXPECT_EQ(
      walk.rfind("MainMenu:AcceptBtn MainMenu:PolicyAccept MainMenu:BtnPlay LevelSelection:PlayLevel ", 0),
      0u)
      << "the ring started on the consent, the privacy panel, Play and the level's play: " << walk;
  GameObject& car = object("PlayerCar");
  const Vec3 from = car.position();
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  seconds(2);
  const Vec3 to = car.position();
  EXPECT_GT(length(Vec3{to.x - from.x, 0, to.z - from.z}), 3.0f) << "the right trigger drove the car";
}

class VirtualPadTricycleTest : public VirtualPadTest {
 protected:
  int level() const override { return 13; }
};

TEST_F(VirtualPadTricycleTest, RBIsTheFarmerWaveButton) {
  button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_FALSE(object("panel").activeSelf());
  frames(3);
  auto* farmer = object("Farmer Animation").getComponent<Animation>();
  ASSERT_NE(farmer, nullptr);
  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  // The wave button's farmer waves five seconds after it is pressed.
  seconds(5.3);
  EXPECT_TRUE(farmer->isPlaying("Take 001")) << "RB pressed the wave button";
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

TEST(RecordTest, ARecordingThatCannotBeWrittenIsOneErrorBeforeThePlay) {
  ScratchDir dir;
  const auto nowhere = dir.path() / "no such folder" / "play.json";
  RunResult r = runArgs(dir, {"--fresh", "--record", nowhere.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(nowhere.string() + ": cannot write the recording"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace mr::test
