// Controls and their bindings: what a press reaches, what it calls, and what a player could not do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene_io/scene_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// A scene component whose methods the bindings call.
struct Recorder : Component {
  // Each entry is the method's name followed by its argument as text, so one vector comparison
  // checks which methods ran, in what order, and what each argument had become by the time it
  // arrived.
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void Level(int n) { calls.push_back("Level " + std::to_string(n)); }
  // std::to_string prints six decimals and substr keeps the first four characters: 0.25 becomes
  // "0.250000" and then "0.25", and 2 becomes "2.00". A value of 10 or more would keep only one
  // decimal.
  void Volume(float v) { calls.push_back("Volume " + std::to_string(v).substr(0, 4)); }
  void Flag(bool b) { calls.push_back(b ? "Flag on" : "Flag off"); }
  void Name(std::string s) { calls.push_back("Name " + s); }
  // Throws without adding to calls, so a test sees this call only through the error that gets
  // logged for it.
  void Boom() { throw MissingObject("the thing it wanted is gone"); }
  // The strings given here are what scene text and Binding values use to name a method. Renaming
  // one means changing the JSON scenes and the expected log texts below as well; a name that is
  // not listed cannot be called.
  static void describe(TypeBuilder<Recorder>& t) {
    t.method("Hit", &Recorder::Hit)
        .method("Level", &Recorder::Level)
        .method("Volume", &Recorder::Volume)
        .method("Flag", &Recorder::Flag)
        .method("Name", &Recorder::Name)
        .method("Boom", &Recorder::Boom);
  }
};

// A game component that wants the finger itself.
struct Pedal : Component, PointerHandler {
  // Down, up and click share one list, so a test can check their order and also that a click did
  // not follow.
  std::vector<std::string> events;
  void onPointerDown() override { events.push_back("down"); }
  void onPointerUp() override { events.push_back("up"); }
  void onPointerClick() override { events.push_back("click"); }
};

// Kept apart from the gtest fixture so that a test can also make worlds of its own: the table of
// refused presses below builds a fresh one for each row.
struct UiWorld {
  // The types have to be registered before load runs, because prepareSceneText looks up the
  // component names of the scene in t.types.
  test::TestApp t{[](TypeRegistry& r) {
    registerUiTypes(r);
    r.add<Recorder>("Recorder");
    r.add<Pedal>("Pedal");
  }};
  UiInput& ui() { return UiInput::of(*t.app); }
  // Returns void because ASSERT_TRUE can only be used in such a function. The assertion keeps
  // build from being called on a scene that could not be prepared, and prints the parser's error.
  void load(std::string_view text) {
    std::string error;
    auto scene = prepareSceneText(text, "ui.json", t.types, error);
    ASSERT_TRUE(scene) << error;
    scene->build(t.world());
  }
  // The name must exist, as the result is dereferenced unchecked. Inactive objects are included
  // because tests switch objects off and then still press them or look at them.
  GameObject& find(std::string_view name) { return *t.world().findIncludingInactive(name); }
  // Needs an object named "Target" that carries a Recorder, so each scene or test that uses it has
  // to create one first.
  Recorder& recorder() { return *find("Target").getComponent<Recorder>(); }
  // The default argument is an empty Value, which stands for "no argument given". That suits Hit,
  // which takes none, while Level would be refused with "expected a whole number, got null".
  Binding bind(std::string method, Value argument = {}) {
    return {find("Target").ref(), "Recorder", std::move(method), std::move(argument)};
  }
};

// gtest constructs the fixture anew for each TEST_F, so no test sees objects, held fingers or log
// lines of another.
struct UiTest : ::testing::Test, UiWorld {};

TEST_F(UiTest, PressCallsTheBindingsSetInTheSceneInOrderAlsoThroughTheLabel) {
  // A binding is written as a list: target reference, component type, method name and, if wanted,
  // a fixed argument. The three here cover no argument, a whole number and a text.
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Play", "components": [{"type": "Button", "fields": {"onClick": [
          [{"ref": "Target"}, "Recorder", "Hit"],
          [{"ref": "Target"}, "Recorder", "Level", 3],
          [{"ref": "Target"}, "Recorder", "Name", "go"]]}}],
       "children": [{"name": "Label", "components": [{"type": "TextLabel", "fields": {"text": "Play"}}]}]}]}]})");
  EXPECT_TRUE(ui().press(find("Play")).done());
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Hit", "Level 3", "Name go"}));
  // Emptied so that the second comparison sees only what the press on the label caused.
  recorder().calls.clear();
  EXPECT_TRUE(ui().press(find("Label")).done());  // a tap on the label is a tap on its button
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Hit", "Level 3", "Name go"}));
}

TEST_F(UiTest, MalformedBindingInASceneIsReportedWithItsPlace) {
  // The binding has two elements, but the method name is missing. The scene still loads, so load
  // passes; the fault goes to the log. Its path counts from 0, so /objects/1 is "Play".
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Play", "components": [{"type": "Button", "fields": {"onClick": [[{"ref": "Target"}, "Recorder"]]}}]}]})");
  EXPECT_TRUE(t.logged(LogLevel::Error,
                       "ui.json: /objects/1/components/0/fields/onClick: element 0: expected a binding"));
  // The field keeps its empty list, with no half-read binding in it that a later press could run
  // into.
  EXPECT_TRUE(find("Play").getComponent<Button>()->onClick.empty());
}

TEST_F(UiTest, PressThatAPlayerCouldNotMakeIsRefusedWithTheReasonAndCallsNothing) {
  // One row is one obstacle: arrange puts it into a fresh scene, pressed names the object to
  // press, and reason is a part of the refusal that must appear, not the whole text.
  struct Case {
    const char* name;
    std::function<void(UiWorld&)> arrange;
    const char* pressed;
    const char* reason;
  };
  // The lambdas take the world as a parameter and capture nothing, because the world they act on
  // is only created later, in the loop. The last row changes nothing: it presses "Panel", and the
  // button on its child "Play" does not count, since a press is passed up to a parent's control
  // but not down.
  const Case cases[] = {
      {"inactive", [](UiWorld& f) { f.find("Play").setActive(false); }, "Play", "\"Play\" is not active"},
      {"inactive parent", [](UiWorld& f) { f.find("Panel").setActive(false); }, "Play",
       "\"Play\" is under an inactive parent"},
      {"collapsed", [](UiWorld& f) { collapse(f.find("Play")); }, "Play", "\"Play\" is collapsed (scale 0)"},
      {"collapsed parent", [](UiWorld& f) { collapse(f.find("Panel")); }, "Play", "scale 0 on \"Panel\""},
      {"flat on y",
       [](UiWorld& f) {
         // One zero on x or y is enough to hide an element, so the check cannot just compare the
         // whole scale with zero. Zero on z is the exception tested after the loop.
         f.find("Play").setLocalScale({1, 0, 1});
       },
       "Play", "is collapsed"},
      {"canvas off", [](UiWorld& f) { f.find("Canvas").getComponent<Canvas>()->setEnabled(false); }, "Play",
       "on the canvas of \"Canvas\", which is switched off"},
      {"not interactable", [](UiWorld& f) { f.find("Play").getComponent<Button>()->interactable = false; },
       "Play", "the control of \"Play\" (Button) is disabled"},
      {"button disabled", [](UiWorld& f) { f.find("Play").getComponent<Button>()->setEnabled(false); },
       "Play", "(Button) is disabled"},
      {"no control", [](UiWorld&) {}, "Panel", "\"Panel\" has no button or other control"},
  };
  for (const Case& c : cases) {
    // A new world per row, so that an object switched off or collapsed by one row cannot be the
    // reason for the refusal in the next.
    UiWorld f;
    f.load(R"({"objects": [
      {"name": "Target", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "children": [
          {"name": "Play", "components": [{"type": "Button", "fields": {
              "onClick": [[{"ref": "Target"}, "Recorder", "Hit"]]}}]}]}]}]})");
    // Runs after load, since the lambdas look objects up by name, and before the press that they
    // are meant to stop.
    c.arrange(f);
    UiResult r = f.ui().press(f.find(c.pressed));
    EXPECT_FALSE(r.done()) << c.name;
    EXPECT_NE(r.refused.find(c.reason), std::string::npos) << c.name << ": " << r.refused;
    // The refusal has to come before any binding runs; a press that called Hit and then reported a
    // reason would fail here.
    EXPECT_TRUE(f.recorder().calls.empty()) << c.name;
  }
  // The scale z of a flat UI element does not hide it.
  UiWorld f;
  // "Play" also stands outside any canvas here, and the press still goes through: a canvas that is
  // switched off blocks a press, a missing one does not.
  f.load(R"({"objects": [{"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Play", "scale": [1, 1, 0], "components": [{"type": "Button", "fields": {
        "onClick": [[{"ref": "Target"}, "Recorder", "Hit"]]}}]}]})");
  EXPECT_TRUE(f.ui().press(f.find("Play")).done());
  EXPECT_EQ(f.recorder().calls.size(), 1u);
}

TEST_F(UiTest, FingerDownAndUpReachGameComponentsAndMakeAClickOnlyWhileStillPressable) {
  // The object has no scene, canvas or picture; the pointer calls name it directly, so the pedal
  // component alone makes it pressable.
  GameObject& gas = t.world().create("Gas");
  Pedal& pedal = gas.addComponent<Pedal>();
  // A finger that was not put down cannot be lifted. The refused call must not reach the pedal
  // either, or an extra "up" would show in the exact list compared below.
  EXPECT_EQ(ui().pointerUp(gas).refused, "no finger is down on \"Gas\"");

  ASSERT_TRUE(ui().pointerDown(gas).done());
  EXPECT_TRUE(ui().isHeld(gas));
  // Refused per object, and without a second "down" event: the list after the release holds just
  // one.
  EXPECT_EQ(ui().pointerDown(gas).refused, "a finger is already down on \"Gas\"");
  t.frames(3);  // held across frames
  ASSERT_TRUE(ui().pointerUp(gas).done());
  EXPECT_FALSE(ui().isHeld(gas));
  EXPECT_EQ(pedal.events, (std::vector<std::string>{"down", "up", "click"}));

  pedal.events.clear();
  // The finger goes down while the object is still visible; whether the release counts as a click
  // is decided only at pointerUp, from the state at that moment. The "up" is delivered either way,
  // so a pedal that heard "down" is not left pressed.
  ASSERT_TRUE(ui().pointerDown(gas).done());
  collapse(gas);  // hidden under the finger: the finger still lifts, but it is no click
  ASSERT_TRUE(ui().pointerUp(gas).done());
  EXPECT_EQ(pedal.events, (std::vector<std::string>{"down", "up"}));

  pedal.events.clear();
  // Brings the scale back first, so that the disabled component is the only reason left for
  // refusing the press.
  restore(gas);
  pedal.setEnabled(false);
  // Pedal is no Button, yet it counts as the object's control because it implements
  // PointerHandler; the message gives its registered type name.
  EXPECT_EQ(ui().press(gas).refused, "the control of \"Gas\" (Pedal) is disabled");
  EXPECT_TRUE(pedal.events.empty());
}

TEST_F(UiTest, WithMultiTouchOffASecondFingerIsRefused) {
  GameObject& left = t.world().create("Left");
  GameObject& right = t.world().create("Right");
  Pedal& l = left.addComponent<Pedal>();
  Pedal& r = right.addComponent<Pedal>();
  ASSERT_TRUE(ui().pointerDown(left).done());
  EXPECT_TRUE(ui().pointerDown(right).done());  // multi-touch is on unless switched off
  ASSERT_TRUE(ui().pointerUp(right).done());
  // Switched off while the finger on "Left" is still down. That finger is kept and can be lifted
  // normally below; only a new one is refused, even though it would land on another object.
  ui().setMultiTouch(false);
  EXPECT_EQ(ui().pointerDown(right).refused, "a finger is already down on \"Left\" and multi-touch is off");
  ASSERT_TRUE(ui().pointerUp(left).done());
  // With "Left" released there is no other finger down, so the same object that was just refused
  // accepts a press again.
  EXPECT_TRUE(ui().press(right).done());
  EXPECT_EQ(l.events, (std::vector<std::string>{"down", "up", "click"}));
  // Two full rounds: one from pointerDown and pointerUp, one from press, which does down, up and
  // click in a single call. The refused pointerDown between them left no entry.
  EXPECT_EQ(r.events, (std::vector<std::string>{"down", "up", "click", "down", "up", "click"}));
}

TEST_F(UiTest, SpriteButtonFiresDownUpAndClickAndIgnoresPressesWhileDisabled) {
  // Has to be named "Target" and exist before the bindings are made, because bind looks it up by
  // that name.
  GameObject& target = t.world().create("Target");
  Recorder& rec = target.addComponent<Recorder>();
  GameObject& pause = t.world().create("PauseBtn");
  // Gives setDrawn below something to switch off; on an object with nothing to draw it would only
  // log an error.
  pause.addComponent<Sprite>();
  auto& button = pause.addComponent<SpriteButton>();
  // The numbers 1 and 2 mark which list fired, so the expected calls show down before up before
  // click.
  button.onDown = {bind("Level", 1)};
  button.onUp = {bind("Level", 2)};
  button.onClick = {bind("Hit")};
  ASSERT_TRUE(ui().press(pause).done());
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Level 1", "Level 2", "Hit"}));

  rec.calls.clear();
  setButtonEnabled(pause, false);
  EXPECT_FALSE(ui().press(pause).done());
  setDrawn(pause, false);  // not drawn, but enabled again: a player can still tap where it is
  setButtonEnabled(pause, true);
  EXPECT_TRUE(ui().press(pause).done());
  // calls was not cleared after the refused press, so exactly one set of three entries also proves
  // that the disabled button called nothing.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Level 1", "Level 2", "Hit"}));
}

TEST_F(UiTest, SliderKeepsItsRangeAndHandsItsValueToBindingsWithoutAnArgument) {
  // The three bindings show how an argument is chosen: Volume has none of its own and receives the
  // slider's value, Level keeps its fixed 7, and Hit takes no parameter and is called without one.
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Music", "components": [{"type": "Slider", "fields": {"minValue": 0, "maxValue": 2, "value": 1.5,
        "onValueChanged": [[{"ref": "Target"}, "Recorder", "Volume"], [{"ref": "Target"}, "Recorder", "Level", 7],
                           [{"ref": "Target"}, "Recorder", "Hit"]]}}]}]})");
  GameObject& music = find("Music");
  Slider& slider = *music.getComponent<Slider>();
  EXPECT_FLOAT_EQ(slider.value(), 1.5f);
  EXPECT_TRUE(recorder().calls.empty());  // the scene's value is no change

  ASSERT_TRUE(ui().setSlider(music, 0.25f).done());
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Volume 0.25", "Level 7", "Hit"}));
  recorder().calls.clear();
  // The range is 0 to 2, so 9 becomes 2 before the bindings are told; they receive "Volume 2.00"
  // and not the 9 that was asked for.
  ASSERT_TRUE(ui().setSlider(music, 9).done());  // dragged past the end
  EXPECT_FLOAT_EQ(slider.value(), 2.0f);
  EXPECT_EQ(recorder().calls.front(), "Volume 2.00");
  recorder().calls.clear();
  // 5 is cut to 2 as well, which equals the value already held. The comparison for a change is
  // made after the cut, so no binding runs.
  ASSERT_TRUE(ui().setSlider(music, 5).done());  // still at the end: no change
  EXPECT_TRUE(recorder().calls.empty());

  slider.wholeNumbers = true;
  // With wholeNumbers set, 0.6 is rounded to 1, not cut down to 0. This goes straight to the
  // component, without the checks that setSlider makes on behalf of a player.
  slider.setValue(0.6f);
  EXPECT_FLOAT_EQ(slider.value(), 1.0f);
  slider.interactable = false;
  // 0 lies inside the range, so the refusal comes from interactable alone.
  EXPECT_EQ(ui().setSlider(music, 0).refused, "the slider of \"Music\" is not interactable");
  EXPECT_EQ(ui().setSlider(find("Target"), 0).refused, "\"Target\" has no slider");
}

TEST_F(UiTest, ToggleFlipsOnAPressAndTellsItsStateOnlyWhenItChanges) {
  // Neither binding has an argument, so both receive the new state of the toggle. The type name
  // "GameObject" aims the second at the object itself instead of one of its components; "Panel"
  // starts inactive so that switching it on can be seen.
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Panel", "active": false},
    {"name": "Music", "components": [{"type": "Toggle", "fields": {"isOn": false,
        "onValueChanged": [[{"ref": "Target"}, "Recorder", "Flag"], [{"ref": "Panel"}, "GameObject", "SetActive"]]}}]}]})");
  GameObject& music = find("Music");
  ASSERT_TRUE(ui().press(music).done());
  EXPECT_TRUE(music.getComponent<Toggle>()->isOn());
  EXPECT_TRUE(find("Panel").activeSelf());
  // Accepted, because the wanted state is reached, but nothing changed and so no binding runs: the
  // list below has one "Flag on", not two.
  ASSERT_TRUE(ui().setToggle(music, true).done());  // already on
  ASSERT_TRUE(ui().setToggle(music, false).done());
  EXPECT_FALSE(find("Panel").activeSelf());
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Flag on", "Flag off"}));
  // Changes the state from off to on without telling the bindings, so the count of calls stays at
  // 2.
  music.getComponent<Toggle>()->setIsOnWithoutNotify(true);
  EXPECT_EQ(recorder().calls.size(), 2u);
}

TEST_F(UiTest, TypedTextIsCutToTheLimitAndReportedWhenChangedAndWhenFinished) {
  // The binding without an argument receives the text itself, while the fixed "Level 1" marks each
  // end of an edit, so the two lists can be told apart in calls.
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Name", "components": [{"type": "TextInput", "fields": {"characterLimit": 3,
        "onValueChanged": [[{"ref": "Target"}, "Recorder", "Name"]],
        "onEndEdit": [[{"ref": "Target"}, "Recorder", "Level", 1]]}}]}]})");
  GameObject& name = find("Name");
  // The limit counts characters, not bytes. The second letter takes two bytes in UTF-8, so the
  // three characters that are kept are four bytes long; a cut after three bytes would lose the
  // "l".
  ASSERT_TRUE(ui().enterText(name, "h\xC3\xA9llo").done());
  EXPECT_EQ(name.getComponent<TextInput>()->text(), "h\xC3\xA9l");
  ASSERT_TRUE(ui().enterText(name, "h\xC3\xA9l").done());  // the same text: only finished again
  // One "Name" entry for two entries of text: the second left the text as it was, so it only ran
  // onEndEdit again.
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Name h\xC3\xA9l", "Level 1", "Level 1"}));
}

// Enter finishes and confirms an entry, Esc only finishes it. A field whose confirmation acts
// keeps the focus while it still stands (an entry it refused is typed on); a field that went away
// with its confirmation, or that has nothing to confirm, lets the focus go.
TEST_F(UiTest, EnterConfirmsAnEntryAndEscLeavesIt) {
  // Three fields for three outcomes: "Name" has both lists, "Closing" switches itself off in its
  // second onSubmit binding, and "Plain" has no onSubmit at all.
  load(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Name", "components": [{"type": "TextInput", "fields": {
        "onEndEdit": [[{"ref": "Target"}, "Recorder", "Level", 1]],
        "onSubmit": [[{"ref": "Target"}, "Recorder", "Name"]]}}]},
    {"name": "Closing", "components": [{"type": "TextInput", "fields": {
        "onSubmit": [[{"ref": "Target"}, "Recorder", "Hit"], [{"ref": "Closing"}, "GameObject", "SetActive", false]]}}]},
    {"name": "Plain", "components": [{"type": "TextInput", "fields": {
        "onEndEdit": [[{"ref": "Target"}, "Recorder", "Level", 2]]}}]}]})");
  // A press on a text input gives it the focus, which typeText, submitText and leaveText need, as
  // they name no object.
  ASSERT_TRUE(ui().press(find("Name")).done());
  ASSERT_TRUE(ui().typeText("Al").done());
  ASSERT_TRUE(ui().submitText().done());
  // onEndEdit runs before onSubmit, and the onSubmit binding without an argument receives the
  // typed text.
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Level 1", "Name Al"}));
  EXPECT_EQ(ui().focused(), &find("Name")) << "its confirmation acts: typed on";
  // Typed straight after Enter without another press, which works only because the field kept the
  // focus.
  ASSERT_TRUE(ui().typeText("i").done());
  ASSERT_TRUE(ui().leaveText().done());
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"Level 1", "Name Al", "Level 1"}))
      << "Esc confirms nothing";
  EXPECT_EQ(ui().focused(), nullptr);
  EXPECT_EQ(ui().submitText().refused, "no text input has the focus");
  EXPECT_EQ(ui().leaveText().refused, "no text input has the focus");

  ASSERT_TRUE(ui().press(find("Closing")).done());
  ASSERT_TRUE(ui().submitText().done());
  // Hit comes first in the list, so it is recorded before the next binding switches the field off.
  EXPECT_EQ(recorder().calls.back(), "Hit");
  EXPECT_EQ(ui().focused(), nullptr) << "the field went with its confirmation";

  ASSERT_TRUE(ui().press(find("Plain")).done());
  ASSERT_TRUE(ui().submitText().done());
  EXPECT_EQ(recorder().calls.back(), "Level 2");
  EXPECT_EQ(ui().focused(), nullptr) << "nothing to confirm: Enter ends the typing";
}

TEST_F(UiTest, BrokenBindingIsLoggedAndTheOthersStillRun) {
  GameObject& target = t.world().create("Target");
  Recorder& rec = target.addComponent<Recorder>();
  GameObject& gone = t.world().create("Gone");
  GameObject& play = t.world().create("Play");
  Button& button = play.addComponent<Button>();
  // The first six bindings each fail at a different point: finding the object, finding the
  // component, finding the method, converting the argument, inside the call, and at the limit on
  // what a GameObject binding may call. The valid one stands last, so it runs only if none of the
  // failures ends the loop.
  button.onClick = {
      {gone.ref(), "Recorder", "Hit", {}},    {target.ref(), "Slider", "Hit", {}},
      {target.ref(), "Recorder", "Nope", {}}, {target.ref(), "Recorder", "Level", {}},
      {target.ref(), "Recorder", "Boom", {}}, {target.ref(), "GameObject", "Destroy", {}},
      {target.ref(), "Recorder", "Hit", {}},
  };
  // The binding holds a reference made while the object lived, which lets the press find out that
  // its target is gone and say so.
  t.world().destroy(gone);
  t.frames(1);
  // The press counts as done although six bindings failed: the result tells whether the press
  // reached the control, not whether its bindings worked.
  ASSERT_TRUE(ui().press(play).done());
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Hit"}));
  // Parts of log lines, in the order of the bindings. The number in them is the position in
  // onClick, counted from 0.
  const char* expected[] = {
      "Button on \"Play\": onClick binding 0 (Recorder.Hit): the target object is gone",
      "binding 1 (Slider.Hit): \"Target\" carries no Slider",
      "binding 2 (Recorder.Nope): Recorder has no method \"Nope\" to call by name",
      "Recorder.Level: expected a whole number, got null",
      "Recorder.Boom on \"Target\": the thing it wanted is gone",
      "binding 5 (GameObject.Destroy): a GameObject binding can only call SetActive",
  };
  for (const char* e : expected) EXPECT_TRUE(t.logged(LogLevel::Error, e)) << e;
}

TEST_F(UiTest, BindingsTravelAsValuesAndRejectWhatIsNotOne) {
  GameObject& target = t.world().create("Target");
  Binding b{target.ref(), "Recorder", "Level", 4};
  Binding back;
  std::string error;
  // Writes the binding to a Value and reads it back. The check is an assertion because the
  // comparisons after it make sense only if back was filled.
  ASSERT_TRUE(FieldTraits<Binding>::fromValue(FieldTraits<Binding>::toValue(b), back, error)) << error;
  EXPECT_EQ(back.target, b.target);
  EXPECT_EQ(back.method, "Level");
  EXPECT_EQ(back.argument, Value(4));
  // From the second row on, one element after another is made wrong, from the target to the
  // argument. A plain "Target" is not enough to name an object, and an empty method name is
  // refused just like one that is no text.
  const std::pair<Value, const char*> bad[] = {
      {Value("Hit"), "expected a binding"},
      {Value(Value::List{Value("Target"), Value("Recorder"), Value("Hit")}),
       "target object as {\"ref\": path}"},
      {Value(Value::List{Value(target.ref()), Value(3), Value("Hit")}), "component type name as a text"},
      {Value(Value::List{Value(target.ref()), Value("Recorder"), Value("")}), "method name as a text"},
      {Value(Value::List{Value(target.ref()), Value("Recorder"), Value("Hit"), Value(Value::List{})}),
       "argument must be a number, true/false or a text"},
  };
  for (const auto& [value, message] : bad) {
    // Without this, a message left from the row before could be mistaken for this row's answer.
    error.clear();
    EXPECT_FALSE(FieldTraits<Binding>::fromValue(value, back, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mr
