// Audio sources, the listener and mixers: what plays, what is heard, and what the trace is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/scene_io/scene_file.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Drives sources, the listener and a mixer inside a test app, and checks both their state and the
// notices they send. The fixture subscribes before a test body runs and keeps the audio notices in
// order; summary then turns them into short lines that can be compared as a whole list. Since
// source empties that list, a test creates its sources first and acts on them afterwards, or
// earlier notices are lost.
struct AudioTest : ::testing::Test {
  test::TestApp t{registerAudioTypes};
  std::vector<Notice> notices;
  void SetUp() override {
    t.app->notices().subscribe([this](const Notice& n) {
      if (n.type == "audio" || n.type == "audio_listener") notices.push_back(n);
    });
  }
  AudioSystem& audio() { return AudioSystem::of(*t.app); }
  AudioSource& source(const char* name, const char* clip, float length = 0) {
    AudioSource& s = t.world().create(name).addComponent<AudioSource>();
    s.setClip(clip);
    // A length of 0 sets no end: the click in the first test is still playing after a full second.
    s.clipLength = length;
    notices.clear();  // setting up is not what the tests look at
    return s;
  }
  // The notices as "type action object" (or "audio_listener pause volume") for compact checks.
  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (const Notice& n : notices) {
      // Looks a field up by name and gives null when the notice lacks it. The callers below test
      // the result for the optional fields, but use action, object, pause and volume directly, so
      // those must be present.
      auto get = [&](const char* k) -> const Value* {
        for (const auto& [key, v] : n.fields)
          if (key == k) return &v;
        return nullptr;
      };
      if (n.type == "audio_listener") {
        // to_string writes six decimals and the cut drops digits without rounding: 1.000000
        // becomes "1.0" here, and 0.250000 becomes "0.25" with the four characters kept for source
        // values.
        out.push_back(std::string("listener ") + (get("pause")->asBool() ? "paused" : "running") + " " +
                      std::to_string(get("volume")->asNumber()).substr(0, 3));
      } else {
        std::string line = get("action")->asString() + " " + get("object")->asString();
        // The value field may be a number, as for volume, or a bool, as for loop, so its type
        // decides how it is written.
        if (const Value* v = get("value"); v && v->isNumber())
          line += " " + std::to_string(v->asNumber()).substr(0, 4);
        if (const Value* v = get("value"); v && v->isBool()) line += v->asBool() ? " true" : " false";
        if (const Value* v = get("audible"); v) line += v->asBool() ? " audible" : " silent";
        out.push_back(line);
      }
    }
    return out;
  }
};

TEST_F(AudioTest, ListenerPauseHoldsAllButTheSourcesThatIgnoreIt) {
  AudioSource& music = source("Music", "menu_theme");
  AudioSource& click = source("Click", "click");
  click.setIgnoreListenerPause(true);
  music.play();
  audio().setPaused(true);
  click.play();
  EXPECT_TRUE(music.isPlaying());  // still started, only held
  EXPECT_TRUE(music.heldByListener());
  EXPECT_FALSE(music.isAudible());
  EXPECT_TRUE(click.isAudible());
  t.frames(30);
  // Music was held before a single frame ran, so its position never left 0, while 30 frames of
  // 1/30 s bring the click to 1 s.
  EXPECT_DOUBLE_EQ(music.position(), 0.0);
  EXPECT_NEAR(click.position(), 1.0, 1e-9);
  audio().setPaused(true);  // no change: no line
  audio().setPaused(false);
  EXPECT_TRUE(music.isAudible());
  EXPECT_EQ(summary(),
            (std::vector<std::string>{"ignore_listener_pause Click true", "play Music audible",
                                      "listener paused 1.0", "play Click audible", "listener running 1.0"}));
}

TEST_F(AudioTest, ListenerVolumeSilencesAllButTheSourcesThatIgnoreIt) {
  AudioSource& music = source("Music", "theme");
  AudioSource& pickup = source("Pickup", "ding");
  music.setIgnoreListenerVolume(true);
  music.setVolume(0.5f);
  music.play();
  pickup.play();
  audio().setVolume(0);
  // The listener's 0 does not enter the product for a source that ignores it, which leaves the
  // source's own 0.5.
  EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.5f);
  EXPECT_TRUE(music.isAudible());
  EXPECT_FLOAT_EQ(pickup.effectiveVolume(), 0.0f);
  EXPECT_FALSE(pickup.isAudible());
  EXPECT_TRUE(pickup.isPlaying());
  audio().setVolume(3);  // kept within 0..1
  EXPECT_FLOAT_EQ(audio().volume(), 1.0f);
  // With the listener back at 1 the pickup could be heard again, so the mute alone accounts for
  // the silence checked next.
  pickup.setMute(true);
  EXPECT_FALSE(pickup.isAudible());
}

TEST_F(AudioTest, PlaybackCountsRealTimeAndAClipEndsAtItsLengthUnlessItLoops) {
  AudioSource& jingle = source("LevelComplete_DS", "win", 1.0f);
  AudioSource& loop = source("Engine", "engine", 0.4f);
  loop.setLoop(true);
  jingle.play();
  loop.play();
  t.app->time().setTimeScale(0);  // the game is frozen; the jingle still plays out
  t.frames(15);
  EXPECT_TRUE(jingle.isPlaying());
  // 15 frames have played 0.5 s of the 1 s clip. The 30 paused frames must add nothing, or the
  // jingle would be over before it is resumed.
  jingle.pause();
  t.frames(30);
  EXPECT_TRUE(jingle.isPaused());
  EXPECT_FALSE(jingle.isPlaying());
  jingle.unPause();
  // 15 more frames would land exactly on 1 s, where rounding could decide the outcome; the 16th
  // takes the clip clearly past its end.
  t.frames(16);
  EXPECT_FALSE(jingle.isPlaying());
  EXPECT_TRUE(loop.isPlaying());
  EXPECT_NEAR(loop.position(), 1.0 / 30, 1e-6);  // 61 frames of 1/30 s: 2.0333 s, 0.0333 s past 5 loops
  std::vector<std::string> s = summary();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], "unpause LevelComplete_DS audible");
  EXPECT_EQ(s.back(), "end LevelComplete_DS silent");
}

TEST_F(AudioTest, ActivationPlaysOnAwakeAndDeactivationStopsWhatPlays) {
  // Created inactive, so that the clip and playOnAwake are in place before activation looks at
  // them.
  GameObject& holder = t.world().create("TimerSound", nullptr, false);
  AudioSource& tick = holder.addComponent<AudioSource>();
  tick.setClip("tick");
  tick.playOnAwake = true;
  holder.setActive(true);
  EXPECT_TRUE(tick.isPlaying());
  holder.setActive(false);
  EXPECT_FALSE(tick.isPlaying());
  tick.play();  // inactive: refused
  EXPECT_FALSE(tick.isPlaying());
  EXPECT_TRUE(t.logged(LogLevel::Warning, "AudioSource on \"TimerSound\": cannot play \"tick\""));
  // The refused play leaves a warning in the log but no notice, hence two lines and not three.
  EXPECT_EQ(summary(), (std::vector<std::string>{"play TimerSound audible", "stop TimerSound silent"}));
}

TEST_F(AudioTest, SceneValuesAreQuietAndLaterChangesAreToldOnce) {
  std::string error;
  auto scene = prepareSceneText(R"({"objects": [{"name": "Music", "components": [{"type": "AudioSource",
      "fields": {"clip": "theme", "volume": 0.8, "loop": true, "mute": false, "ignoreListenerVolume": true}}]}]})",
                                "audio.json", t.types, error);
  ASSERT_TRUE(scene) << error;
  scene->build(t.world());
  AudioSource& music = *t.world().find("Music")->getComponent<AudioSource>();
  EXPECT_FLOAT_EQ(music.volume(), 0.8f);
  EXPECT_TRUE(music.loop() && music.ignoreListenerVolume());
  // The subscription was already in place during build, so an empty list means that setting the
  // fields sent nothing.
  EXPECT_TRUE(notices.empty());
  // The same value again sends no notice. The 7 that follows is limited to 1, which is why the
  // list below starts with "volume Music 1.00".
  music.setVolume(0.8f);
  music.setVolume(7);
  music.setLoop(false);
  // Calls by name, as a scene's listeners make them, have the same effect and send the same
  // notices as the direct methods.
  music.call("SetVolume", Value(0.25));
  music.call("Play");
  EXPECT_EQ(summary(), (std::vector<std::string>{"volume Music 1.00", "loop Music false", "volume Music 0.25",
                                                 "play Music audible"}));
}

TEST_F(AudioTest, MixerSetsOnlyTheParametersItExposes) {
  AudioMixer& mixer = t.world().create("Mixer").addComponent<AudioMixer>();
  mixer.parameters = {{"Music", 0}, {"BG_Sound", -10}};
  EXPECT_TRUE(mixer.setFloat("BG_Sound", -20));
  float v = 0;
  ASSERT_TRUE(mixer.getFloat("BG_Sound", v));
  EXPECT_FLOAT_EQ(v, -20);
  EXPECT_FALSE(mixer.setFloat("Voices", 1));
  EXPECT_FALSE(mixer.getFloat("Voices", v));
  EXPECT_TRUE(t.logged(LogLevel::Error, "AudioMixer on \"Mixer\": no exposed parameter \"Voices\""));
  // The refused "Voices" calls send no notice, so the one here belongs to BG_Sound.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(
      notices[0].fields,
      (Value::Map{{"object", "Mixer"}, {"action", "mixer"}, {"parameter", "BG_Sound"}, {"value", -20.0}}));
}

}  // namespace
}  // namespace mr
