// Where the UI sits on screens of three shapes, and what a finger at a point of the screen
// touches: the object drawn on top, through the same press path as the runner's steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene_io/scene_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/hiding.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Stores only the argument, so each button in the scene is told apart by the text its binding
// passes, such as "corner" or "ok".
struct Clicks : Component {
  std::vector<std::string> calls;
  void Hit(std::string what) { calls.push_back(what); }
  static void describe(TypeBuilder<Clicks>& t) { t.method("Hit", &Clicks::Hit); }
};

// A corner button, a centred panel with a button in it, a dialog drawn over the panel's button
// when active, and a slider; the menu canvas lays transforms out at 64 canvas units per unit.
constexpr const char* kScene = R"({"objects": [
  {"name": "Target", "components": [{"type": "Clicks"}]},
  {"name": "Menu", "components": [{"type": "Canvas", "fields": {"pixelsPerUnit": 64}}], "children": [
    {"name": "Corner", "components": [
      {"type": "AnchoredRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                          "anchoredPosition": [-20, -20], "size": [100, 50]}},
      {"type": "Button", "fields": {"onClick": [[{"ref": "Target"}, "Clicks", "Hit", "corner"]]}}]},
    {"name": "Panel", "components": [
      {"type": "AnchoredRect", "fields": {"size": [400, 300]}}, {"type": "Image"}], "children": [
      {"name": "Ok", "position": [1, -1, 0], "components": [
        {"type": "AnchoredRect", "fields": {"size": [120, 60]}},
        {"type": "Button", "fields": {"onClick": [[{"ref": "Target"}, "Clicks", "Hit", "ok"]]}}],
       "children": [{"name": "OkLabel", "components": [{"type": "TextLabel", "fields": {"text": "OK"}}]}]}]},
    {"name": "Volume", "components": [
      {"type": "AnchoredRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                          "anchoredPosition": [40, 40], "size": [200, 40]}},
      {"type": "Slider", "fields": {"minValue": 0, "maxValue": 10}}]}]},
  {"name": "Top", "components": [{"type": "Canvas", "fields": {"sortingOrder": 5}}], "children": [
    {"name": "Dialog", "active": false, "components": [
      {"type": "AnchoredRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
      {"type": "Image", "fields": {"color": [0, 0, 0, 0.5]}}]},
    {"name": "Name", "components": [
      {"type": "AnchoredRect", "fields": {"anchoredPosition": [0, 250], "size": [300, 60]}},
      {"type": "TextInput", "fields": {"characterLimit": 5}}]}]}]})";

struct LayoutTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) {
    registerUiTypes(r);
    r.add<Clicks>("Clicks");
  }};
  // Builds the scene for each test anew. If the text cannot be prepared, the fatal assertion also
  // keeps gtest from running the test body, which would otherwise look up objects that do not
  // exist.
  void SetUp() override {
    std::string error;
    auto scene = prepareSceneText(kScene, "layout.json", t.types, error);
    ASSERT_TRUE(scene) << error;
    scene->build(t.world());
  }
  GameObject& find(const char* name) { return *t.world().findIncludingInactive(name); }
  UiInput& ui() { return UiInput::of(*t.app); }
  std::vector<std::string>& calls() { return find("Target").getComponent<Clicks>()->calls; }
  // Lays the world out afresh on each call, so changes made just before are seen and the screen
  // size can differ from call to call. An object missing from the layout gives a default Box,
  // which then shows up as a wrong position instead of a null access.
  Box screenBox(const char* name, int w, int h) {
    UiLayout l;
    l.build(t.world(), w, h);
    const UiNode* n = l.find(find(name));
    return n ? l.screenBox(*n) : Box{};
  }
};

// Compares within a hundredth of a pixel, since scaled positions such as 515.2 are not exact in
// floating point. The text names the screen and the object in a failure.
void expectBox(const Box& got, const Box& want, const std::string& what) {
  EXPECT_NEAR(got.x0, want.x0, 0.01) << what;
  EXPECT_NEAR(got.y0, want.y0, 0.01) << what;
  EXPECT_NEAR(got.x1, want.x1, 0.01) << what;
  EXPECT_NEAR(got.y1, want.y1, 0.01) << what;
}

TEST_F(LayoutTest, RectsFollowTheirAnchorsOnScreensOfEveryShape) {
  struct Case {
    int w, h;
    // Expected boxes in screen pixels as left, top, right, bottom, with y growing downwards, while
    // anchors and positions in the scene grow upwards.
    Box corner, ok, volume;
  };
  // 16:9 at the reference size, twice as large, 4:3 (taller canvas) and 21:9 (wider canvas).
  const Case cases[] = {
      {1280, 720, {1160, 20, 1260, 70}, {644, 394, 764, 454}, {40, 640, 240, 680}},
      {2560, 1440, {2320, 40, 2520, 140}, {1288, 788, 1528, 908}, {80, 1280, 480, 1360}},
      {1024, 768, {928, 16, 1008, 56}, {515.2f, 411.2f, 611.2f, 459.2f}, {32, 704, 192, 736}},
      {1680, 720, {1560, 20, 1660, 70}, {844, 394, 964, 454}, {40, 640, 240, 680}},
  };
  // The numbers follow from one scale per screen, the smaller of width / 1280 and height / 720: 1,
  // 2, 0.8 and 1 for the four rows. At 1024x768 the canvas is therefore 1280x960 units, and at
  // 1680x720 it is 1680x720.
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    // Anchor and pivot are both the top right corner, 20 units in. At 1024x768 that is 16 pixels,
    // so the right edge is 1008, and the 100x50 button becomes 80x40: left 928, bottom 56.
    expectBox(screenBox("Corner", c.w, c.h), c.corner, what + " corner button");
    // One unit is 64 canvas units, so at 1280x720 the centre moves from (640, 360) to (704, 424),
    // and half of 120x60 on each side gives 644 to 764 and 394 to 454.
    expectBox(screenBox("Ok", c.w, c.h), c.ok, what + " OK, one unit right and down from the middle");
    // Measured up from the bottom left: at 1280x720 the lower edge is 720 - 40 = 680 and the upper
    // edge 640.
    expectBox(screenBox("Volume", c.w, c.h), c.volume, what + " slider at the bottom left");
  }
}

TEST_F(LayoutTest, ScaleAndSpinOfTheTransformActAboutThePivotAndCollapsedObjectsAreGone) {
  // The panel of 400x300 has its pivot in the middle of the screen, so at half size it reaches 100
  // to each side of 640 and 75 above and below 360.
  find("Panel").setLocalScale({0.5f, 0.5f, 1});
  expectBox(screenBox("Panel", 1280, 720), {540, 285, 740, 435}, "half size about the middle");
  // The turn comes on top of the half scale: cos 60° is 0.5, so the width of 200 shrinks to 100
  // while the height stays.
  find("Panel").setLocalEulerAngles({0, 60, 0});  // half turned away: half as wide
  expectBox(screenBox("Panel", 1280, 720), {590, 285, 690, 435}, "turned about y");
  collapse(find("Panel"));
  UiLayout l;
  // Built after the collapse, because a layout shows the world as it was when build ran.
  l.build(t.world(), 1280, 720);
  EXPECT_EQ(l.find(find("Panel")), nullptr);
  EXPECT_EQ(l.find(find("Ok")), nullptr) << "children of a collapsed object are gone too";
}

TEST_F(LayoutTest, TheTopmostDrawnObjectTakesThePointer) {
  UiLayout l;
  l.build(t.world(), 1280, 720);
  // The point also lies within the panel, which spans 440 to 840 and 210 to 510, so the child has
  // to win over its parent.
  EXPECT_EQ(l.hit({700, 420}), &find("Ok")) << "the button drawn over its panel";
  EXPECT_EQ(l.hit({500, 300}), &find("Panel")) << "the panel's picture blocks what is under it";
  EXPECT_EQ(l.hit({700, 424}), &find("Ok")) << "its label is part of the button, not a target";
  // No element covers this point. The canvases fill the screen but are no targets themselves.
  EXPECT_EQ(l.hit({100, 100}), nullptr);
  // The dialog is anchored to both corners with size 0, so it covers the whole screen; being half
  // transparent does not let the pointer through.
  find("Dialog").setActive(true);
  l.build(t.world(), 1280, 720);
  EXPECT_EQ(l.hit({700, 420}), &find("Dialog")) << "a canvas of a higher sorting order is on top";
}

TEST_F(LayoutTest, APressIsRefusedWhereAPlayerCouldNotSeeOrReachTheButton) {
  t.frames(1);
  // Naming the label presses the button above it in the hierarchy, and the label lying over the
  // button does not count as covering it.
  ASSERT_TRUE(ui().press(find("OkLabel")).done());
  EXPECT_EQ(calls(), std::vector<std::string>{"ok"});

  find("Dialog").setActive(true);
  EXPECT_EQ(ui().press(find("Ok")).refused, "\"Ok\" is covered by \"Dialog\"");
  // Closed again, so that the next refusal can only come from the button's position.
  find("Dialog").setActive(false);

  find("Ok").setLocalPosition({20, 0, 0});  // slid 1280 units to the right
  EXPECT_EQ(ui().press(find("Ok")).refused, "\"Ok\" is off the screen");
  // 10 units are 640 canvas units, which puts the centre right on the edge at 1280. The button
  // spans 1220 to 1340, and the 60 pixels still visible are enough for a press.
  find("Ok").setLocalPosition({10, 0, 0});  // half of it shows at the right edge
  EXPECT_TRUE(ui().press(find("Ok")).done());
  EXPECT_EQ(calls(), (std::vector<std::string>{"ok", "ok"}));
}

TEST_F(LayoutTest, ThePointerAtAScreenPointPressesDragsAndTypes) {
  t.frames(1);
  // Within the corner button, which spans 1160 to 1260 and 20 to 70 at this screen size.
  EXPECT_TRUE(ui().pointerDownAt({1200, 40}).done());
  EXPECT_TRUE(ui().isHeld(find("Corner")));
  EXPECT_TRUE(ui().pointerUpAt({1200, 40}).done());
  EXPECT_EQ(calls(), std::vector<std::string>{"corner"});

  ASSERT_TRUE(ui().pointerDownAt({1200, 40}).done());
  // The release is accepted and ends the hold on "Corner" although the pointer is elsewhere; a
  // click needs both ends on the same object.
  ASSERT_TRUE(ui().pointerUpAt({600, 600}).done());
  EXPECT_EQ(calls(), std::vector<std::string>{"corner"}) << "let go elsewhere: no click";
  EXPECT_FALSE(ui().isHeld(find("Corner")));

  Slider& volume = *find("Volume").getComponent<Slider>();
  // The slider runs from x 40 to 240 and from 0 to 10, and it already takes its value on the
  // touch: (90 - 40) / 200 is a quarter, so 2.5. The move to 190 gives three quarters, 7.5.
  ASSERT_TRUE(ui().pointerDownAt({90, 660}).done());
  EXPECT_FLOAT_EQ(volume.value(), 2.5f);
  ui().pointerMoveTo({190, 660});
  EXPECT_FLOAT_EQ(volume.value(), 7.5f);
  ui().pointerMoveTo({900, 100});
  EXPECT_FLOAT_EQ(volume.value(), 10) << "held, it follows the pointer past its end";
  ASSERT_TRUE(ui().pointerUpAt({900, 100}).done());
  // x 40 is the slider's left end, so a slider that still followed the pointer would drop to 0
  // here.
  ui().pointerMoveTo({40, 660});
  EXPECT_FLOAT_EQ(volume.value(), 10) << "let go, it stays";

  EXPECT_FALSE(ui().typeText("x").done()) << "nothing has the focus yet";
  // The name field is centred 250 units above the middle, at y 110, and spans 490 to 790. The tap
  // gives it the focus that typeText was missing just before.
  ASSERT_TRUE(ui().pointerDownAt({640, 110}).done());
  ASSERT_TRUE(ui().pointerUpAt({640, 110}).done());
  ASSERT_TRUE(ui().typeText("Zoë").done());
  // Three characters are already there, so only two of the three marks fit.
  ASSERT_TRUE(ui().typeText("!!!").done());
  EXPECT_EQ(find("Name").getComponent<TextInput>()->text(), "Zoë!!") << "cut at its limit of 5";
  // Three calls take away the two marks and then the "ë", which is two bytes long; removing single
  // bytes would leave a broken character.
  ASSERT_TRUE(ui().eraseLastCharacter().done());
  ASSERT_TRUE(ui().eraseLastCharacter().done());
  ASSERT_TRUE(ui().eraseLastCharacter().done());
  EXPECT_EQ(find("Name").getComponent<TextInput>()->text(), "Zo") << "the ë goes as one character";

  // Refused because nothing is there, yet the tap still has an effect: the text field loses its
  // focus.
  EXPECT_EQ(ui().pointerDownAt({100, 100}).refused, "nothing to press at (100, 100)");
  EXPECT_FALSE(ui().typeText("x").done()) << "a tap elsewhere takes the focus away";
}

}  // namespace
}  // namespace mr
