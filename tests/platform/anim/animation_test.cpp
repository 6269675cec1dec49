// Animation clips on an object: reading them from scene values, playing them by name, wrap modes,
// events, and what holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/anim_types.h"
#include "platform/anim/animation.h"
#include "platform/scene_io/scene_file.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Clips are tested from two sides: as data read from scene text, and as motion once an object
// plays them. Playback tests step the app in frames of 0.1 s and then compare the pose with the
// value worked out from the keys. Most use a shared rig, a lift with a child, that is set up fully
// before it becomes active. This component stands beside the animation on an object and records
// which of its methods clip events called, in order and with their argument.
struct Listener : Component {
  std::vector<std::string> heard;
  void Land() { heard.push_back("Land"); }
  void Honk(int n) { heard.push_back("Honk " + std::to_string(n)); }
  static void describe(TypeBuilder<Listener>& t) {
    t.method("Land", &Listener::Land).method("Honk", &Listener::Honk);
  }
};

// Kept apart from the fixture so that a test can build further worlds of its own, as the wrap mode
// test does for each case.
struct AnimWorld {
  test::TestApp t{[](TypeRegistry& r) {
    registerAnimTypes(r);
    r.add<Listener>("Listener");
  }};
  // A lift that rises 10 units over 2 s; its child "Lid" turns 90 degrees over the same time.
  GameObject& rig(WrapMode wrap, bool autoPlay = false) {
    // Created inactive, because activation is what starts a clip with playAutomatically set. Clips
    // and flags must be in place first, so setActive comes last.
    GameObject& o = t.world().create("Rig", nullptr, false);
    t.world().create("Lid", &o);
    Animation& a = o.addComponent<Animation>();
    a.playAutomatically = autoPlay;
    a.clip = "Rise";
    // An empty path means the object itself; any other path names an object below it. Each key is
    // a time in seconds and a value.
    AnimationClip rise{"Rise",
                       wrap,
                       {{"", TrackProperty::Position, {{0, {0, 0, 0}}, {2, {0, 10, 0}}}},
                        {"Lid", TrackProperty::Rotation, {{0, {0, 0, 0}}, {2, {90, 0, 0}}}}},
                       {}};
    a.clips = {rise};
    o.setActive(true);
    return o;
  }
  // Adding 0.5 rounds to the nearest frame, since the cast alone would drop a frame when the
  // product falls just below a whole number: 0.5 s gives 5.5, cut to 5 frames.
  void seconds(double s) { t.frames(static_cast<int>(s * 10 + 0.5), 0.1); }
};

struct AnimationTest : ::testing::Test, AnimWorld {};

TEST_F(AnimationTest, ClipsReadFromSceneFilesAndBadOnesAreRefusedWithTheirPlace) {
  std::string error;
  // A clip is written as name, wrap mode, tracks and, optionally, events. A track is path,
  // property and keys, a key is time, x, y, z, and an event is time, method and argument. "Wheel"
  // need not exist for the clip to be read.
  auto scene = prepareSceneText(R"({"objects": [{"name": "Ice cream Cycle With Baby", "components": [
      {"type": "Animation", "fields": {"clip": "Go", "playAutomatically": false, "clips": [
        ["Go", "loop", [["", "position", [[0, 0, 0, 0], [1, 5, 0, 0]]], ["Wheel", "scale", [[0, 1, 1, 1]]]],
         [[0.5, "Honk", 2]]]]}}]}]})",
                                "anim.json", t.types, error);
  ASSERT_TRUE(scene) << error;
  scene->build(t.world());
  Animation& a = *t.world().find("Ice cream Cycle With Baby")->getComponent<Animation>();
  ASSERT_EQ(a.clips.size(), 1u);
  const AnimationClip& go = a.clips[0];
  EXPECT_EQ(go.wrap, WrapMode::Loop);
  ASSERT_EQ(go.tracks.size(), 2u);
  EXPECT_EQ(go.tracks[1].path, "Wheel");
  EXPECT_EQ(go.tracks[1].property, TrackProperty::Scale);
  // The last position key is at 1 s. The scale track ends at 0 and the event comes at 0.5, so
  // neither makes the clip longer.
  EXPECT_FLOAT_EQ(go.length(), 1.0f);
  ASSERT_EQ(go.events.size(), 1u);
  EXPECT_EQ(go.events[0].argument, Value(2));
  // Writing the clip out and reading it again must give an equal one, or saving a scene would
  // change it.
  AnimationClip back;
  ASSERT_TRUE(FieldTraits<AnimationClip>::fromValue(FieldTraits<AnimationClip>::toValue(go), back, error))
      << error;
  EXPECT_EQ(back, go);

  // Each clip has one fault, paired with the part of the message that names the spot: the track,
  // key or event by its index, or the clip by its name.
  const std::pair<const char*, const char*> bad[] = {
      {R"(["Go", "sometimes", []])", "clip \"Go\": expected a wrap mode"},
      {R"(["Go", "once", [["", "colour", []]]])",
       "track 0: expected \"position\", \"rotation\" or \"scale\""},
      {R"(["Go", "once", [["", "position", [[1, 0, 0, 0], [0.5, 1, 1, 1]]]]])", "key 1: times must be"},
      {R"(["Go", "once", [["", "position", [[0, 0, 0]]]]])", "key 0: expected [time, x, y, z]"},
      {R"(["Go", "once", [], [["Honk"]]])", "event 0: expected an event"},
      {R"("Go")", "expected a clip"},
  };
  for (const auto& [clip, message] : bad) {
    std::string text =
        std::string(
            R"({"objects": [{"name": "A", "components": [{"type": "Animation", "fields": {"clips": [)") +
        clip + "]}}]}]}";
    // The string is reused, so the message of the previous case must not be left to satisfy this
    // one.
    error.clear();
    EXPECT_FALSE(prepareSceneText(text, "anim.json", t.types, error)) << clip;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_NE(error.find("anim.json: at /objects/0/components/0/fields/clips"), std::string::npos) << error;
  }
}

TEST_F(AnimationTest, PlayByNameMovesTheObjectAndItsChildAlongTheKeys) {
  GameObject& o = rig(WrapMode::Once);
  Animation& a = *o.getComponent<Animation>();
  EXPECT_FALSE(a.isPlaying());
  ASSERT_TRUE(a.play("Rise"));
  seconds(0.5);
  // A quarter of the 2 s has passed: 10 / 4 = 2.5 units up and 90 / 4 = 22.5 degrees for the
  // child.
  EXPECT_NEAR(o.localPosition().y, 2.5f, 1e-4);
  EXPECT_NEAR(o.findChild("Lid")->localEulerAngles().x, 22.5f, 1e-3);
  a.play("Rise");  // a request while it plays lets it go on
  seconds(0.5);
  // One second in all gives half the way. Had the second request restarted the clip, this would be
  // 2.5 again.
  EXPECT_NEAR(o.localPosition().y, 5.0f, 1e-4);
  seconds(2);
  EXPECT_FALSE(a.isPlaying());
  EXPECT_NEAR(o.localPosition().y, 10.0f, 1e-4);  // ends on its last pose
  ASSERT_TRUE(a.play());                          // the default clip, from its start again
  // No frame has run since play(), so starting a clip sets its first pose at once.
  EXPECT_NEAR(o.localPosition().y, 0.0f, 1e-4);

  // An unknown name fails and is logged, but does not stop the clip that is playing.
  EXPECT_FALSE(a.play("Fall"));
  EXPECT_TRUE(t.logged(LogLevel::Error, "Animation on \"Rig\": no clip \"Fall\""));
  EXPECT_TRUE(a.isPlaying("Rise"));
}

TEST_F(AnimationTest, WrapModesDecideWhereTheClipIsAfterItsEnd) {
  struct Case {
    WrapMode wrap;
    double after;
    float y;
    bool playing;
  };
  // The clip is 2 s long. At 2.5 s Loop is 0.5 s into its second pass, at 2.5 units, while
  // PingPong has come back down to its 1.5 s pose, at 7.5. At 4.5 s both are rising again, 0.5 s
  // in. Once and ClampForever share the last pose and differ only in whether they still count as
  // playing.
  const Case cases[] = {
      {WrapMode::Once, 3.0, 10.0f, false},   {WrapMode::ClampForever, 3.0, 10.0f, true},
      {WrapMode::Loop, 2.5, 2.5f, true},     {WrapMode::Loop, 4.5, 2.5f, true},
      {WrapMode::PingPong, 2.5, 7.5f, true}, {WrapMode::PingPong, 4.5, 2.5f, true},
  };
  for (const Case& c : cases) {
    AnimWorld f;
    GameObject& o = f.rig(c.wrap);
    Animation& a = *o.getComponent<Animation>();
    a.play("Rise");
    f.seconds(c.after);
    EXPECT_NEAR(o.localPosition().y, c.y, 1e-3) << wrapModeName(c.wrap) << " " << c.after;
    EXPECT_EQ(a.isPlaying(), c.playing) << wrapModeName(c.wrap);
  }
}

TEST_F(AnimationTest, ClipsCountScaledTimeAndHoldWhileTheObjectIsInactive) {
  GameObject& o = rig(WrapMode::Once, true);  // plays itself when activated
  Animation& a = *o.getComponent<Animation>();
  EXPECT_TRUE(a.isPlaying("Rise"));
  seconds(0.5);
  // With a time scale of 0 the frames still run but add nothing to the clip, so the height stays
  // at 2.5.
  t.app->time().setTimeScale(0);
  seconds(1);
  EXPECT_NEAR(o.localPosition().y, 2.5f, 1e-4);
  t.app->time().setTimeScale(1);
  o.setActive(false);
  seconds(1);
  EXPECT_FALSE(a.isPlaying());
  // An inactive object refuses to play and logs a warning, not an error.
  EXPECT_FALSE(a.play("Rise"));
  EXPECT_TRUE(t.logged(LogLevel::Warning, "cannot play \"Rise\" while the object is inactive"));
  o.setActive(true);  // activation plays the default clip from its start
  EXPECT_TRUE(a.isPlaying("Rise"));
  EXPECT_NEAR(o.localPosition().y, 0.0f, 1e-4);
}

TEST_F(AnimationTest, EventsCallTheirMethodOnThisObjectsComponentsAtTheirMoment) {
  GameObject& o = t.world().create("Attacker");
  Listener& l = o.addComponent<Listener>();
  Animation& a = o.addComponent<Animation>();
  // The frames fall on tenths, so 0.25 and 0.75 lie between two of them: an event fires when the
  // clip passes its time, not only when it hits it.
  a.clips = {{"Attack",
              WrapMode::Loop,
              {{"", TrackProperty::Scale, {{0, {1, 1, 1}}, {1, {2, 2, 2}}}}},
              {{0.25f, "Honk", Value(1)}, {0.75f, "Land", {}}, {0.8f, "Missing", {}}}}};
  a.play("Attack");
  seconds(0.5);
  EXPECT_EQ(l.heard, (std::vector<std::string>{"Honk 1"}));
  seconds(1.0);  // through the end of the first loop into the second
  // After 1.5 s, "Land" has come at 0.75 and "Honk" again at 1.25, in the second loop. The missing
  // method at 0.8 was logged and did not hold back the later event.
  EXPECT_EQ(l.heard, (std::vector<std::string>{"Honk 1", "Land", "Honk 1"}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "clip \"Attack\": no component has a method \"Missing\""));
}

TEST_F(AnimationTest, TrackForAMissingChildIsLoggedOnceAndTheOthersStillMove) {
  GameObject& o = t.world().create("Rig");
  Animation& a = o.addComponent<Animation>();
  a.clips = {{"Go",
              WrapMode::Once,
              {{"Nowhere", TrackProperty::Position, {{0, {0, 0, 0}}, {1, {1, 1, 1}}}},
               {"", TrackProperty::Position, {{0, {0, 0, 0}}, {1, {4, 0, 0}}}}},
              {}}};
  a.play("Go");
  // Five frames run with the broken track, and the count below must still be one.
  seconds(0.5);
  EXPECT_NEAR(o.localPosition().x, 2.0f, 1e-4);
  std::size_t errors = 0;
  for (const LogLine& line : t.app->log().lines())
    if (line.text.find("no object \"Nowhere\" below it") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1u);
}

TEST_F(AnimationTest, KeysInterpolateLinearlyAndHoldOutsideTheirRange) {
  // The first key is at 1 s, not 0, so there is a stretch before it as well as after the last.
  TransformTrack track{"", TrackProperty::Position, {{1, {0, 0, 0}}, {2, {10, 0, 0}}, {4, {10, 20, 0}}}};
  // Time 0 gives the first value and 9 the last. 1.5 is halfway between the first two keys, so x
  // is 5, and 3 is halfway between 2 and 4, so y is 10.
  const std::pair<float, Vec3> cases[] = {
      {0, {0, 0, 0}}, {1.5f, {5, 0, 0}}, {2, {10, 0, 0}}, {3, {10, 10, 0}}, {9, {10, 20, 0}}};
  for (auto [time, expected] : cases) EXPECT_EQ(track.sample(time), expected) << time;
}

}  // namespace
}  // namespace mr
