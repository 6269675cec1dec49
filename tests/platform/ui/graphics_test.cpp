// What the UI draws: fill amounts, clip rectangles, sprite animations, and the ways of hiding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/anim/anim_types.h"
#include "platform/anim/renderer.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

struct GraphicsTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) {
    registerUiTypes(r);
    registerAnimTypes(r);
  }};
};

TEST_F(GraphicsTest, FillAmountStaysWithinZeroAndOneWhateverIsSubtracted) {
  Image& bar = t.world().create("Bar").addComponent<Image>();
  EXPECT_FLOAT_EQ(bar.fillAmount(), 1.0f);
  // Pairs of the amount set and the amount read back. NaN needs a case of its own: comparisons
  // with it are false, so a plain clamp by less-than and greater-than would let it through, and
  // here it has to read as 0.
  const std::pair<float, float> cases[] = {{0.667f, 0.667f},
                                           {-0.001f, 0.0f},
                                           {1.5f, 1.0f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                           {0, 0}};
  for (auto [set, read] : cases) {
    bar.setFillAmount(set);
    EXPECT_FLOAT_EQ(bar.fillAmount(), read) << set;
  }
  // Four hits of 0.333 empty a full bar (the fourth would go below 0).
  bar.setFillAmount(1);
  // Three hits leave about 0.001 and the fourth would give about -0.332, which the setter turns
  // into 0.
  for (int i = 0; i < 4; ++i) bar.setFillAmount(bar.fillAmount() - 0.333f);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 0.0f);
  // Through the registered field, as a scene or a script sets it.
  std::string error;
  // The field is set through the type description and still ends at 1, so registration has to go
  // through the same limit as setFillAmount and not write the number directly.
  ASSERT_TRUE(bar.type().field("fillAmount")->set(&bar, Value(3.0), error)) << error;
  EXPECT_FLOAT_EQ(bar.fillAmount(), 1.0f);
}

TEST_F(GraphicsTest, ClipRectangleKeepsWhatWasSetAndShowsOnlyItsPartInsideTheSprite) {
  ClippedSprite& fill = t.world().create("filling").addComponent<ClippedSprite>();
  // The rectangle holds x, y, width and height as parts of the sprite, so 1 is its full width. The
  // stored value may go past that; only visibleRect cuts it, here from 1.2 to 1.
  fill.clipRect = {0, 0, 1.2f, 1};
  EXPECT_FLOAT_EQ(fill.clipRect.width, 1.2f);  // a bar compares the width it set
  EXPECT_EQ(fill.visibleRect(), (Rect{0, 0, 1, 1}));
  // A bar that has counted below zero shows nothing: the visible width becomes 0 instead of
  // negative, and x stays where it was set.
  fill.clipRect = {0.25f, 0, -0.1f, 1};
  EXPECT_EQ(fill.visibleRect(), (Rect{0.25f, 0, 0, 1}));
  // A clipped sprite is a sprite for those who look one up by name.
  EXPECT_EQ(fill.object().getComponent("Sprite"), &fill);
}

TEST_F(GraphicsTest, SpriteAnimatorStepsThroughItsFramesInScaledTime) {
  GameObject& card = t.world().create("animation1");
  Sprite& sprite = card.addComponent<Sprite>();
  SpriteAnimator& anim = card.addComponent<SpriteAnimator>();
  // A clip is its name, frames per second, wrap mode and sprite names. At 10 frames per second
  // each picture stays for 0.1 s.
  anim.clips = {{"spin", 10, WrapMode::Loop, {"a", "b", "c"}}, {"pop", 10, WrapMode::Once, {"x", "y"}}};
  anim.defaultClip = "spin";
  ASSERT_TRUE(anim.play());
  // The first picture is put on the sprite by play itself, before any frame has run.
  EXPECT_EQ(sprite.sprite, "a");
  t.frames(9, 0.05);  // 0.45 s at 10 frames per second: step 4, looped to frame 1
  EXPECT_EQ(sprite.sprite, "b");
  EXPECT_TRUE(anim.isPlaying());
  anim.play();  // already playing: goes on
  // 0.55 s in total is step 5, and 5 modulo 3 is frame 2, "c". Had the second play started the
  // clip over, 0.1 s would have led to "b".
  t.frames(2, 0.05);
  EXPECT_EQ(sprite.sprite, "c");

  t.app->time().setTimeScale(0);
  // Half a second of frames would move the clip on by five steps, but at time scale 0 none of it
  // counts.
  t.frames(5, 0.1);
  EXPECT_EQ(sprite.sprite, "c");
  t.app->time().setTimeScale(1);

  anim.stop();
  EXPECT_FALSE(anim.isPlaying());
  t.frames(3, 0.1);
  EXPECT_EQ(sprite.sprite, "c");

  // 0.3 s is longer than the 0.2 s that the two frames of "pop" take, so the clip has ended by
  // itself.
  ASSERT_TRUE(anim.play("pop"));
  t.frames(3, 0.1);
  EXPECT_EQ(sprite.sprite, "y");  // a clip that plays once keeps its last frame
  EXPECT_FALSE(anim.isPlaying());

  EXPECT_FALSE(anim.play("missing"));
  EXPECT_TRUE(t.logged(LogLevel::Error, "SpriteAnimator on \"animation1\": no clip \"missing\""));
}

TEST_F(GraphicsTest, SpriteClipsReadFromSceneValuesAndRefuseBadOnes) {
  SpriteClip clip;
  std::string error;
  // The list has the order of a clip in scene text: name, frames per second, wrap mode as a word,
  // then the list of sprite names.
  Value good = Value::List{"walk", 12, "ping_pong", Value::List{"w1", "w2"}};
  ASSERT_TRUE(FieldTraits<SpriteClip>::fromValue(good, clip, error)) << error;
  EXPECT_EQ(clip, (SpriteClip{"walk", 12, WrapMode::PingPong, {"w1", "w2"}}));
  // Writing the clip gives back exactly the value it was read from, including the wrap mode's
  // spelling "ping_pong".
  EXPECT_EQ(FieldTraits<SpriteClip>::toValue(clip), good);
  // One fault per row: a speed of 0, an unknown wrap mode, a number among the sprite names, and a
  // value that is no list at all.
  const std::pair<Value, const char*> bad[] = {
      {Value::List{"walk", 0, "loop", Value::List{}}, "frames per second must be above 0"},
      {Value::List{"walk", 12, "bounce", Value::List{}}, "expected a wrap mode"},
      {Value::List{"walk", 12, "loop", Value::List{1}}, "sprite names as texts"},
      {Value("walk"), "expected a sprite clip"},
  };
  for (const auto& [v, message] : bad) {
    EXPECT_FALSE(FieldTraits<SpriteClip>::fromValue(v, clip, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST_F(GraphicsTest, CollapseRestoreAndNotDrawnLeaveTheObjectActiveAndItsChildrenAlone) {
  GameObject& hud = t.world().create("TimerBg");
  GameObject& text = t.world().create("TimerText", &hud);
  Image& bg = hud.addComponent<Image>();
  MeshRenderer& frame = hud.addComponent<MeshRenderer>();
  TextMesh& digits = text.addComponent<TextMesh>();

  collapse(hud);
  EXPECT_EQ(hud.localScale(), Vec3::zero());
  EXPECT_TRUE(isCollapsed(hud));
  EXPECT_TRUE(hud.activeInHierarchy());
  // restore sets the scale to one whatever it was, here 2, and does not remember the scale from
  // before the collapse. An object with a scale of its own has to be given it again.
  hud.setLocalScale({2, 2, 2});
  restore(hud);
  EXPECT_EQ(hud.localScale(), Vec3::one());

  // One call reaches both kinds of drawing component on the object, the Image and the
  // MeshRenderer, but does not go down to the child's TextMesh.
  setDrawn(hud, false);
  EXPECT_FALSE(bg.drawn());
  EXPECT_FALSE(frame.drawn());
  EXPECT_FALSE(isDrawn(hud));
  EXPECT_TRUE(digits.drawn());  // a child keeps its own drawing
  EXPECT_TRUE(hud.activeInHierarchy());
  setDrawn(hud, true);
  EXPECT_TRUE(bg.drawn() && frame.drawn());

  // Neither a drawing component nor a button: both helpers log an error that names the object, and
  // the test goes on.
  GameObject& empty = t.world().create("Empty");
  setDrawn(empty, false);
  EXPECT_TRUE(t.logged(LogLevel::Error, "\"Empty\" has nothing to draw"));
  setButtonEnabled(empty, false);
  EXPECT_TRUE(t.logged(LogLevel::Error, "\"Empty\" has no button to disable"));
}

TEST_F(GraphicsTest, DisablingAButtonLeavesGameComponentsThatTakeTheFingerRunning) {
  // Takes the finger like a button but is game code. Counting update calls shows whether it is
  // really still running, beyond what enabled() says.
  struct Counter : Component, PointerHandler {
    int updates = 0;
    void update() override { ++updates; }
  };
  GameObject& pause = t.world().create("PauseBtn");
  SpriteButton& button = pause.addComponent<SpriteButton>();
  Counter& counter = pause.addComponent<Counter>();
  // Must pick out the button alone; if it switched off whatever implements PointerHandler, the
  // counter would stop at 0.
  setButtonEnabled(pause, false);
  EXPECT_FALSE(button.enabled());
  EXPECT_TRUE(counter.enabled());
  t.frames(2);
  EXPECT_EQ(counter.updates, 2);
}

}  // namespace
}  // namespace mr
