// Sound through the device: what a player hears of sources, the listener, mixer groups,
// distance and pitch, and what is logged when a clip or the device is missing. Run on SDL's
// "disk" driver: no sound card and no window needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/anim/anim_types.h"
#include "platform/anim/camera.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/sound_output.h"
#include "tests/platform/audio/ear.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

void registerTypes(TypeRegistry& r) {
  registerAudioTypes(r);
  registerAnimTypes(r);
}

struct SoundOutputTest : ::testing::Test {
  test::ScratchDir clips;
  const std::filesystem::path& folder = clips.path();
  test::Ear ear;  // before the app: the app closes the device before the ear goes
  test::TestApp t{registerTypes};

  void SetUp() override {
    write("tone", "length 0.5\nloop\nvoice sine freq 400 gain 0.5 attack 0 release 0\n");
    write("blip", "voice sine freq 1000 gain 0.5 length 0.1 attack 0 release 0\n");
    write("bad", "voice sine\nnotes C4 Q4\n");
    ASSERT_TRUE(ear.open(*t.app, folder)) << t.app->log().lines().back().text;
  }
  void write(const std::string& name, const std::string& text) { clips.write(name + ".sound", text); }

  AudioSource& source(const char* name, const char* clip, bool loop = false) {
    auto& s = t.world().create(name).addComponent<AudioSource>();
    s.setClip(clip);
    s.setLoop(loop);
    return s;
  }
  // Waits out the device's latency after a change, then listens.
  test::Ear::Span after(double seconds = 0.2) {
    ear.listen(0.08);
    return ear.listen(seconds);
  }
  int countLogged(std::string_view fragment) const {
    int n = 0;
    for (const LogLine& l : t.app->log().lines()) n += l.text.find(fragment) != std::string::npos;
    return n;
  }
};

TEST_F(SoundOutputTest, SourcesPlayPauseStopAndLoop) {
  AudioSource& tone = source("Tone", "tone", true);
  EXPECT_EQ(ear.peak(after()), 0) << "nothing plays yet";
  tone.play();
  EXPECT_NEAR(ear.peak(after(0.7)), 16384, 600) << "half full scale, on past the clip's length";
  tone.pause();
  EXPECT_EQ(ear.peak(after()), 0);
  tone.unPause();
  EXPECT_GT(ear.peak(after()), 15000);
  tone.setVolume(0.5f);
  EXPECT_NEAR(ear.peak(after()), 8192, 600);
  tone.setMute(true);
  EXPECT_EQ(ear.peak(after()), 0);
  tone.setMute(false);
  tone.stop();
  EXPECT_EQ(ear.peak(after()), 0);

  AudioSource& blip = source("Blip", "blip");
  blip.play();
  const auto heard = ear.listen(0.4);
  EXPECT_GT(ear.peak(heard), 15000);
  EXPECT_EQ(ear.peak(ear.listen(0.2)), 0) << "a clip that does not loop ends";
}

TEST_F(SoundOutputTest, TheListenersPauseAndVolumeHoldAllButTheSourcesThatIgnoreThem) {
  AudioSource& held = source("Held", "tone", true);
  AudioSource& free = source("Free", "blip", true);
  free.setIgnoreListenerPause(true);
  free.setIgnoreListenerVolume(true);
  held.play();
  free.play();
  auto& audio = AudioSystem::of(*t.app);
  audio.setPaused(true);
  auto span = after();
  EXPECT_NEAR(ear.pitch(span), 1000, 30) << "only the source that ignores the pause";
  audio.setPaused(false);
  audio.setVolume(0);
  span = after();
  EXPECT_NEAR(ear.pitch(span), 1000, 30) << "only the source that ignores the volume";
  free.stop();
  EXPECT_EQ(ear.peak(after()), 0);
  audio.setVolume(1);
  span = after();
  EXPECT_NEAR(ear.pitch(span), 400, 20);
}

TEST_F(SoundOutputTest, MixerParametersSetTheLevelOfTheirGroupInDecibels) {
  auto& mixer = t.world().create("Mixer").addComponent<AudioMixer>();
  mixer.parameters = {{"Music", 0}, {"BG_Sound", 0}};
  AudioSource& music = source("Music", "tone", true);
  music.group = "Music";
  AudioSource& cue = source("Cue", "blip", true);
  cue.group = "BG_Sound";
  music.play();
  cue.play();
  mixer.setFloat("Music", -80);
  auto span = after();
  EXPECT_NEAR(ear.pitch(span), 1000, 30) << "the music group is silent at -80 dB, the effects play on";
  mixer.setFloat("BG_Sound", -80);
  EXPECT_EQ(ear.peak(after()), 0);
  mixer.setFloat("Music", -6);
  EXPECT_NEAR(ear.peak(after()), 16384 / 2, 500) << "-6 dB is about half";
}

TEST_F(SoundOutputTest, ASceneMixersStartValuesApplyFromTheStart) {
  t.scenes->builders["Zero"] = [](World& w) {
    // As a scene file sets them: fields first, then the objects wake.
    GameObject& mixer = w.create("Mixer", nullptr, false);
    mixer.addComponent<AudioMixer>().parameters = {{"Music", -80}};
    GameObject& music = w.create("Music", nullptr, false);
    auto& s = music.addComponent<AudioSource>();
    s.group = "Music";
    s.setClip("tone");
    s.setLoop(true);
    s.playOnAwake = true;
    mixer.setActive(true);
    music.setActive(true);
  };
  ASSERT_TRUE(t.app->launch(0));
  EXPECT_TRUE(t.world().find("Music")->getComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(ear.peak(after()), 0);
}

TEST_F(SoundOutputTest, SpatialSourcesFadeWithDistanceFromTheCameraAndPanToTheirSide) {
  t.world().create("Camera").addComponent<Camera>();  // at the origin, looking along +z
  // The screen's camera draws on top but not the world: it does not listen.
  GameObject& screen = t.world().create("ScreenCamera");
  screen.setPosition({0, 0, 1000});
  auto& ui = screen.addComponent<Camera>();
  ui.drawsWorld = false;
  ui.depth = 5;
  AudioSource& s = source("Horn", "tone", true);
  s.spatial = true;
  s.minDistance = 5;
  s.maxDistance = 80;
  s.play();
  struct Case {
    Vec3 at;
    int peak;
  } cases[] = {{{0, 0, 3}, 16384}, {{0, 0, 42.5f}, 8192}, {{0, 0, 79}, 218}, {{0, 0, 100}, 0}};
  for (const Case& c : cases) {
    s.object().setPosition(c.at);
    EXPECT_NEAR(ear.peak(after()), c.peak, 600) << c.at.z;
  }
  s.object().setPosition({4, 0, 0});
  auto [left, right] = ear.sides(after());
  EXPECT_GT(right, 2 * left) << "a source on the right is heard on the right";
  s.spatial = false;
  s.object().setPosition({0, 0, 100});
  EXPECT_GT(ear.peak(after()), 15000) << "a source that is not spatial is heard anywhere";
}

TEST_F(SoundOutputTest, ALoopsPitchFollowsTheGame) {
  AudioSource& engine = source("Engine", "tone", true);
  engine.play();
  EXPECT_NEAR(ear.pitch(after(0.5)), 400, 20);
  engine.setPitch(2);
  EXPECT_NEAR(ear.pitch(after(0.5)), 800, 30);
  engine.setPitch(0.5f);
  EXPECT_NEAR(ear.pitch(after(0.5)), 200, 15);
}

TEST_F(SoundOutputTest, AMissingClipPlaysNothingAndIsLoggedOnceWithTheSourcesPath) {
  GameObject& car = t.world().create("Car");
  auto& horn = t.world().create("Horn", &car).addComponent<AudioSource>();
  horn.setClip("no_such_clip");
  horn.play();
  horn.play();
  EXPECT_EQ(ear.peak(after()), 0);
  EXPECT_EQ(countLogged("no_such_clip"), 1);
  EXPECT_EQ(countLogged("AudioSource on \"Car/Horn\": no sound description for clip \"no_such_clip\""), 1);
  // A malformed description was one error at start, naming the file and the place; its clip is
  // silent and not reported again.
  EXPECT_EQ(countLogged("bad.sound"), 1);
  EXPECT_TRUE(t.logged(LogLevel::Error, "bad.sound:2:10: expected a note"));
  AudioSource& bad = source("Bad", "bad");
  bad.play();
  EXPECT_EQ(ear.peak(after()), 0);
  EXPECT_EQ(countLogged("bad"), 1);
}

TEST(SoundDevice, WithoutADeviceTheGamePlaysOnSilentlyWithOneLogLine) {
  test::TestApp t{registerAudioTypes};
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_EQ(SoundOutput::open(*t.app, {game::assetsFolder() / "audio"}), nullptr);
  ASSERT_EQ(t.app->log().lines().size(), 1u);
  EXPECT_TRUE(t.logged(LogLevel::Warning, "Sound: no sound device ("));
  EXPECT_TRUE(t.logged(LogLevel::Warning, "): the game plays on silently"));
  auto& s = t.world().create("Music").addComponent<AudioSource>();
  s.setClip("menu_music");
  s.play();
  t.frames(3);
  EXPECT_TRUE(s.isAudible());
}

TEST(SoundDevice, ADeviceThatCannotOpenLeavesNoAlsaLinesOnStandardError) {
  // ALSA itself prints a few lines of its own for a device it cannot open; a player starting the
  // game from a terminal on a machine without sound should see only the game's one warning.
  test::TestApp t{registerAudioTypes};
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("AUDIODEV", "no_such_pcm", 1);
  testing::internal::CaptureStderr();
  auto output = SoundOutput::open(*t.app, {game::assetsFolder() / "audio"});
  const std::string printed = testing::internal::GetCapturedStderr();
  ::unsetenv("AUDIODEV");
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
  EXPECT_TRUE(t.logged(LogLevel::Warning, "Sound: no sound device ("));
}

}  // namespace
}  // namespace mr
