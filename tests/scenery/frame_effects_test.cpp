// Frame-driven scenery: spins about the object's own axes, scrolling textures, random materials
// and the animator flag reset.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/anim/animator.h"
#include "platform/anim/renderer.h"
#include "platform/ui/graphics.h"
#include "scenery/frame_effects.h"
#include "scenery/scenery_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// A power of two, so a frame's length is exact in binary and 64 frames add up to exactly one
// second. With a step such as 1/60 the sums would drift and could cross a one-second mark a frame
// early or late.
constexpr double kDt = 1.0 / 64;

// Sets nothing but the name, which is what the tests compare to tell which material sits in a
// slot.
Material named(const char* name) {
  Material m;
  m.name = name;
  return m;
}

// The scenery types are registered with the app so that tests can also create components from
// their type names, as the spin and empty-array tests do.
struct FrameEffectsTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerSceneryTypes(r); }};
  // Rounds to whole frames: 0.25 s gives 16 frames, and a time between two frames goes to the
  // nearer one.
  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
};

// ---------------------------------------------------------------- spins

TEST_F(FrameEffectsTest, SpinsTurnAboutTheObjectsOwnAxes) {
  struct Case {
    const char* type;
    // Euler degrees turned in one second about the object's own axes.
    Vec3 perSecond;
  };
  const Case cases[] = {
      {"Rotator", {0, 100, 0}}, {"RotateScript", {0, 0, 180}}, {"StopRotation", {0, 180, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    GameObject& o = t.world().create("Spinner");
    const Quat start = Quat::euler({30, 0, 45});  // tilted, so own and world axes differ
    o.setLocalRotation(start);
    Component& comp = o.attach(t.types.create(c.type), nullptr);
    // The cast gives null for the other two types, whose axis and speed are left at their
    // defaults. Only Rotator needs a direction here.
    if (auto* r = dynamic_cast<Rotator*>(&comp)) r->dir = {0, 1, 0};  // default speed 100
    run(0.25);
    // The turn is multiplied on the right, which applies it in the object's own frame. Turning
    // about the world axes would put it on the left and, with this tilted start, end elsewhere.
    // For RotateScript a quarter second is 45 degrees about z.
    EXPECT_LT(angleBetween(o.localRotation(), start * Quat::euler(c.perSecond * 0.25f)), 0.05f);
    t.world().destroyNow(o);
  }
}

// The direction is not normalised: its length scales the speed. An x weight of 2 at speed 30 for
// half a second gives 2 * 30 * 0.5 = 30 degrees.
TEST_F(FrameEffectsTest, RotatorTurnsTheTargetItIsGivenWithWeightedAxes) {
  GameObject& o = t.world().create("Rotator");
  GameObject& wheel = t.world().create("Wheel");
  auto& r = o.addComponent<Rotator>();
  r.target = wheel.ref();
  r.dir = {2, 0, 0};
  r.speed = 30;
  run(0.5);
  EXPECT_LT(angleBetween(wheel.localRotation(), Quat::euler({30, 0, 0})), 0.05f);
  // With a target set, the object that carries the component stays as it was.
  EXPECT_EQ(o.localRotation(), Quat::identity());
}

TEST_F(FrameEffectsTest, SpinsStandStillWhileTheGameIsPaused) {
  GameObject& o = t.world().create("Fan");
  o.addComponent<RotateScript>();
  run(0.5);
  const Quat before = o.localRotation();
  // Frames keep running at scale 0, so the spin has to take its step from scaled time. The exact
  // comparison below allows not even a tiny turn.
  t.app->time().setTimeScale(0);
  run(1);
  EXPECT_EQ(o.localRotation(), before);
}

// ---------------------------------------------------------------- scrolling textures

TEST_F(FrameEffectsTest, ParallaxOffsetFollowsScaledTimeAndFreezesWhilePaused) {
  GameObject& o = t.world().create("Background");
  auto& image = o.addComponent<Image>();
  auto& p = o.addComponent<Parallax>();
  p.start = 0.25f;
  p.speed = 0.5f;
  p.offset = {0, 0.3f};
  run(3);
  // Start plus speed times scaled time: 0.25 + 0.5 * 3 = 1.75.
  EXPECT_FLOAT_EQ(p.offset.x, 1.75f);
  EXPECT_FLOAT_EQ(p.offset.y, 0.3f);  // only x changes
  // The component's offset is also written to the material of the Image on the same object.
  EXPECT_EQ(image.material.mainTextureOffset, (Vec2{1.75f, 0.3f}));
  t.app->time().setTimeScale(0);
  run(2);
  EXPECT_FLOAT_EQ(p.offset.x, 1.75f);
  EXPECT_EQ(image.material.mainTextureOffset, (Vec2{1.75f, 0.3f}));
  t.app->time().setTimeScale(1);
  run(1);
  // Only the four unpaused seconds count: 0.25 + 0.5 * 4 = 2.25. Had the paused two been caught
  // up, it would be 3.25.
  EXPECT_FLOAT_EQ(p.offset.x, 2.25f);
}

TEST_F(FrameEffectsTest, ParallaxWithoutAnImageReportsOnce) {
  t.world().create("Background").addComponent<Parallax>();
  // That is 64 frames without an Image, and the count below still has to be one line, not one per
  // frame.
  run(1);
  std::size_t n = 0;
  for (const LogLine& l : t.app->log().lines())
    n += l.text.find("Parallax on \"Background\"") != std::string::npos;
  EXPECT_EQ(n, 1u);
}

TEST_F(FrameEffectsTest, RepeattexKeepsCountingWhileItsRendererIsOffAndJumpsWhenBack) {
  GameObject& o = t.world().create("Belt");
  auto& r = o.addComponent<MeshRenderer>();
  r.setMaterials({named("Belt"), named("Frame")});
  auto& s = o.addComponent<repeattex>();
  s.scrollSpeed = 0.5f;
  run(1);
  EXPECT_FLOAT_EQ(s.offset, 0.5f);
  // The offset counts upwards but is applied to the texture's y with its sign reversed.
  EXPECT_EQ(r.material().textureOffset("_MainTex"), (Vec2{0, -0.5f}));
  EXPECT_EQ(r.materialAt(1)->textureOffset("_MainTex"), (Vec2{0, 0}));  // its own material only
  // Switching the renderer off stops the writing to the material but not the counting. The offset
  // reaches 1.0 while the texture stays at -0.5.
  r.setEnabled(false);
  run(1);
  EXPECT_FLOAT_EQ(s.offset, 1.0f);
  EXPECT_EQ(r.material().textureOffset("_MainTex"), (Vec2{0, -0.5f}));
  r.setEnabled(true);
  t.app->frame(kDt);
  // Two seconds and one frame at half a unit per second, 1.0078125. The texture goes there in a
  // single frame instead of resuming from -0.5.
  const float now = static_cast<float>((2 + kDt) * 0.5);
  EXPECT_FLOAT_EQ(s.offset, now);
  EXPECT_EQ(r.material().textureOffset("_MainTex"), (Vec2{0, -now}));
}

TEST_F(FrameEffectsTest, RepeattexScrollsTheRendererItIsGiven) {
  GameObject& o = t.world().create("Scroller");
  GameObject& screen = t.world().create("Screen");
  auto& r = screen.addComponent<SkinnedMeshRenderer>();
  auto& s = o.addComponent<repeattex>();
  // The scroller has no renderer of its own, so the movement can only come through this reference,
  // which takes any kind of Renderer.
  s.rend = Ref<Renderer>(&r);
  s.scrollSpeed = 2;
  run(0.5);
  EXPECT_EQ(r.material().textureOffset("_MainTex"), (Vec2{0, -1}));
}

// ---------------------------------------------------------------- random materials

TEST_F(FrameEffectsTest, RandomizeByNumRewritesOnlyItsSlotEverySecond) {
  GameObject& o = t.world().create("Car");
  auto& r = o.addComponent<MeshRenderer>();
  r.setMaterials({named("Body"), named("Paint")});
  auto& c = o.addComponent<randomize_by_num>();
  c.array = {named("Red"), named("Green"), named("Blue")};
  // Slots count from zero, so this is "Paint", and "Body" must never change.
  c.no = 1;
  // The first pick already happens in this frame, since the loop checks the paint before it lets a
  // second pass.
  t.app->frame(kDt);
  EXPECT_EQ(c.size, 3);
  std::set<std::string> seen;
  // Forty samples, one a second. If the picks are even, a given colour is absent from all of them
  // with a chance of (2/3)^40, about one in ten million, so the check that all three were seen
  // hardly ever fails by luck.
  for (int second = 0; second < 40; ++second) {
    ASSERT_EQ(r.materialCount(), 2u);
    EXPECT_EQ(r.materialAt(0)->name, "Body");
    const std::string& paint = r.materialAt(1)->name;
    EXPECT_TRUE(paint == "Red" || paint == "Green" || paint == "Blue") << paint;
    seen.insert(paint);
    run(1);
  }
  EXPECT_EQ(seen.size(), 3u);  // every choice comes up
  EXPECT_EQ(c.mats.size(), 2u);
}

TEST_F(FrameEffectsTest, RandomizeByNumOutsideTheSlotsIsReported) {
  GameObject& o = t.world().create("Car");
  o.addComponent<MeshRenderer>().setMaterials({named("Body")});
  auto& c = o.addComponent<randomize_by_num>();
  c.array = {named("Red")};
  // With one material the only valid slot is 0, so this is the first index past the end. It must
  // be reported and must leave the body's material alone.
  c.no = 1;
  run(1.5);
  EXPECT_EQ(o.getComponent<MeshRenderer>()->materialAt(0)->name, "Body");
  EXPECT_TRUE(t.logged(LogLevel::Error, "no 1 is not a material slot of its renderer (it has 1)"));
}

TEST_F(FrameEffectsTest, RandomizeColorEverySecondReappliesEvenASingleMaterial) {
  GameObject& o = t.world().create("Fan");
  auto& skin = o.addComponent<SkinnedMeshRenderer>();
  auto& c = o.addComponent<randomize_color_everysec>();
  c.array = {named("Shirt")};
  t.app->frame(kDt);
  EXPECT_EQ(c.size, 1);
  EXPECT_EQ(skin.material().name, "Shirt");
  skin.setMaterial(named("Painted over"));
  // With the frame already run this makes 63 frames, one short of a second, so the overpainted
  // material must still be there. The next two frames reach 65 and cross the mark, leaving a frame
  // of margin on each side.
  run(1 - 2 * kDt);
  EXPECT_EQ(skin.material().name, "Painted over");
  run(2 * kDt);
  EXPECT_EQ(skin.material().name, "Shirt");
  skin.setMaterial(named("Painted over"));
  run(1);
  EXPECT_EQ(skin.material().name, "Shirt");
}

TEST_F(FrameEffectsTest, RandomizeColorPicksOnceWhenItStarts) {
  GameObject& o = t.world().create("Fan");
  auto& skin = o.addComponent<SkinnedMeshRenderer>();
  // The array is filled after the component is added, which works because the pick is made in the
  // first frame and not on adding.
  o.addComponent<randomize_color>().array = {named("Shirt"), named("Coat")};
  t.app->frame(kDt);
  EXPECT_TRUE(skin.material().name == "Shirt" || skin.material().name == "Coat");
  skin.setMaterial(named("Painted over"));
  // Long enough for several repeats if it picked every second, as randomize_color_everysec does.
  run(3);
  EXPECT_EQ(skin.material().name, "Painted over");
}

// Two seconds give the repeating types more than one chance to pick. None may replace the existing
// material with an empty one.
TEST_F(FrameEffectsTest, RandomMaterialsFromAnEmptyArrayAreReported) {
  for (const char* type : {"randomize_color", "randomize_color_everysec", "randomize_by_num"}) {
    SCOPED_TRACE(type);
    GameObject& o = t.world().create("Crowd");
    o.addComponent<SkinnedMeshRenderer>().setMaterial(named("Plain"));
    o.attach(t.types.create(type), nullptr);
    run(2);
    EXPECT_EQ(o.getComponent<SkinnedMeshRenderer>()->material().name, "Plain");
    EXPECT_TRUE(t.logged(LogLevel::Error, std::string(type) + " on \"Crowd\": array holds no material"));
    t.world().destroyNow(o);
  }
}

// ---------------------------------------------------------------- animator reset

TEST_F(FrameEffectsTest, TestscriptClearsRuning) {
  GameObject& o = t.world().create("Rider");
  auto& a = o.addComponent<Animator>();
  // "Jump" is there to show that only "Runing" is cleared and the other flags keep their values.
  a.bools = {{"Runing", true}, {"Jump", true}};
  auto& s = o.addComponent<Testscript>();
  t.app->frame(kDt);
  EXPECT_FALSE(a.getBool("Runing"));
  EXPECT_TRUE(a.getBool("Jump"));
  // The component finds the Animator on its own object; the test never assigns it.
  EXPECT_TRUE(s.anim);
  EXPECT_TRUE(s.call("animation"));  // an animation event's target
}

TEST_F(FrameEffectsTest, TestscriptWithoutAnimatorIsReported) {
  t.world().create("Rider").addComponent<Testscript>();
  t.app->frame(kDt);
  EXPECT_TRUE(t.logged(LogLevel::Error, "Testscript on \"Rider\": the object has no Animator"));
}

}  // namespace
}  // namespace mr
