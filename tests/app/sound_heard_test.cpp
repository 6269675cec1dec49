// What a player hears of the game: the menu music, a button's cue, the settings panel's music
// switch and the pause, played through the sound device (SDL's "disk" driver, no window) with
// the game's own scenes and clips, the buttons pressed as a player presses them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "app/registration.h"
#include "core/game_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/ui_input.h"
#include "tests/platform/audio/ear.h"

namespace mr {
namespace {

// A sample this loud or more is a sound a player hears; silence is exactly 0.
constexpr int kHeard = 1000;

struct SoundHeard : ::testing::Test {
  test::Ear ear;  // before the app: the app closes the device before the ear goes
  TypeRegistry types;
  std::unique_ptr<App> app;

  void SetUp() override {
    registerAllTypes(types);
    app = std::make_unique<App>(types, game::appConfig(types));
    // Past the first run's privacy panel and consent.
    app->store().setInt("FIRSTTIMEOPENING", 0);
    app->store().setInt("ConsentSet", 1);
    ASSERT_TRUE(ear.open(*app));
    ASSERT_TRUE(app->launch(0));
  }
  void press(const std::string& name) {
    GameObject* o = app->world().find(name);
    ASSERT_TRUE(o) << name << " is not on screen";
    EXPECT_EQ(UiInput::of(*app).press(*o).refused, "") << name;
  }
  void hold(const std::string& name) {
    GameObject* o = app->world().find(name);
    ASSERT_TRUE(o) << name << " is not on screen";
    EXPECT_EQ(UiInput::of(*app).pointerDown(*o).refused, "") << name;
  }
  void letGo(const std::string& name) {
    GameObject* o = app->world().find(name);
    ASSERT_TRUE(o) << name << " is not on screen";
    EXPECT_EQ(UiInput::of(*app).pointerUp(*o).refused, "") << name;
  }
  // Plays on until the object `name` is on screen (the gameplay scene takes a while to load).
  void until(const std::string& name) {
    for (int i = 0; i < 300 && !app->world().find(name); ++i) ear.frame();
    for (int i = 0; i < 3; ++i) ear.frame();  // and started
  }
  // What is heard once the device has caught up with the game.
  test::Ear::Span after(double seconds = 0.3) {
    ear.listen(0.1);
    return ear.listen(seconds);
  }
};

TEST_F(SoundHeard, TheMenuMusicPlaysOnceTheMenuStarts) {
  EXPECT_GT(ear.peak(after(0.5)), kHeard);
  // It reached the device, not only the mixer.
  std::ifstream device(test::Ear::deviceFile(), std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(device), {}};
  ASSERT_GT(bytes.size(), 4096u);
  int loudest = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto s = static_cast<std::int16_t>((static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                             static_cast<unsigned char>(bytes[i]));
    loudest = std::max(loudest, std::abs(int{s}));
  }
  EXPECT_GT(loudest, kHeard);
}

TEST_F(SoundHeard, MusicSwitchedOffSilencesTheMusicButNotTheButtons) {
  EXPECT_GT(ear.peak(after()), kHeard);
  after(3.2);  // the menu's buttons slide in first
  press("BtnSetting");
  press("MusicToggle");
  EXPECT_EQ(app->store().getInt("Music", -1), 0);
  EXPECT_EQ(ear.peak(after()), 0) << "the music is off and the settings button's click is over";
  press("SettingsOk");
  EXPECT_EQ(ear.peak(after()), 0);
  press("BtnSetting");
  const auto click = ear.listen(0.25);
  EXPECT_GT(ear.peak(click), kHeard) << "a button press is heard";
  EXPECT_EQ(ear.peak(after()), 0) << "and only while its click lasts";
  // Switched on again, the music comes back.
  press("MusicToggle");
  EXPECT_GT(ear.peak(after()), kHeard);
}

TEST_F(SoundHeard, TheSoundSwitchSilencesTheButtonsButNotTheMusic) {
  ear.listen(0.2);  // the menu is up
  after(3.2);       // the menu's buttons slide in first
  press("BtnSetting");
  press("MusicToggle");
  press("SoundToggle");
  press("SettingsOk");
  press("BtnSetting");
  EXPECT_EQ(ear.peak(after()), 0) << "neither music nor the click";
  press("MusicToggle");
  EXPECT_GT(ear.peak(after()), kHeard) << "the music ignores the sound switch";
}

TEST_F(SoundHeard, TheSlidersSetTheMusicAndTheEffectsLevels) {
  ear.listen(3.2);  // the menu's buttons slide in first
  press("BtnSetting");
  auto slide = [&](const char* name, float value) {
    EXPECT_EQ(UiInput::of(*app).setSlider(*app->world().find(name), value).refused, "") << name;
  };
  slide("MusicSlider", -80);
  EXPECT_EQ(ear.peak(after()), 0) << "the music group turned all the way down";
  press("SettingsOk");
  press("BtnSetting");
  EXPECT_GT(ear.peak(ear.listen(0.25)), kHeard) << "the effects group still plays the click";
  slide("SoundsSlider", -80);
  slide("MusicSlider", -10);
  ear.listen(0.3);
  press("SettingsOk");
  press("BtnSetting");
  const auto heard = after();
  EXPECT_GT(ear.peak(heard), kHeard / 4) << "the music, lower";
  EXPECT_LT(ear.peak(heard), 32767 / 3) << "-10 dB is a third of full scale at most";
}

TEST_F(SoundHeard, ThePauseSilencesTheGameplayMusic) {
  GameManager::Instance().i_CurrentLevel = 1;
  app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
  app->scenes().load("Gameplay");       // setting up: the level chosen as level selection would
  until("OkButton");
  press("OkButton");
  EXPECT_GT(ear.peak(after()), kHeard) << "the gameplay music plays";
  until("PauseBtn");
  press("PauseBtn");
  EXPECT_EQ(ear.peak(after()), 0) << "paused, nothing is heard once the button's click is over";
  until("ResumeBtn");
  press("ResumeBtn");
  EXPECT_GT(ear.peak(after()), kHeard);
}

TEST_F(SoundHeard, TheEngineRisesWithTheThrottleAndFallsBackUnderTheBrake) {
  GameManager::Instance().i_CurrentLevel = 1;
  app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
  app->scenes().load("Gameplay");
  until("OkButton");
  press("OkButton");
  auto& engine = *app->world().find("PlayerCar")->findChild("EngineSound")->getComponent<AudioSource>();
  ear.listen(0.5);
  EXPECT_TRUE(engine.isAudible());
  const float idle = engine.pitch();
  EXPECT_NEAR(idle, 0.7f, 0.05f) << "standing";
  // The on-screen pedals, held down as a finger or the mouse holds them.
  // The game runs in real time: on a loaded machine its frames are capped and it falls behind
  // the clock, so each phase listens on (up to a limit) until what is to be heard is heard.
  auto listenUntil = [&](double atMost, auto heard) {
    ear.listen(1);
    for (double t = 1; t < atMost && !heard(); t += 0.25) ear.listen(0.25);
  };
  hold("Gas");
  listenUntil(8, [&] { return engine.pitch() > idle + 0.3f; });
  const float revving = engine.pitch();
  EXPECT_GT(revving, idle + 0.3f) << "the car picked up speed";
  letGo("Gas");
  hold("Brake");
  listenUntil(8, [&] { return engine.pitch() < revving - 0.2f; });
  EXPECT_LT(engine.pitch(), revving - 0.2f) << "and slowed down again";
  letGo("Brake");
  EXPECT_GT(ear.peak(after()), kHeard);
}

}  // namespace
}  // namespace mr
