#include "app/input_bindings.h"

#include "platform/physics/vehicle.h"

namespace mr::game {

namespace {

using K = InputActionKind;

// The ship's lever from its fast end: full ahead, half, slow, stop (the handbrake band), astern.
const std::vector<float> kLeverStops = {0.09f, 0.225f, 0.375f, 0.55f, 0.75f};

bool wheelMode(App& app) {
  const CarController* car = CarController::player(app.world());
  return car && car->steeringWheel;
}
bool buttonMode(App& app) {
  return !wheelMode(app);
}

InputBinding press(std::vector<std::string> inputs, std::vector<std::string> targets, std::string what) {
  InputBinding b;
  b.inputs = std::move(inputs);
  b.kind = K::Press;
  b.targets = std::move(targets);
  b.what = std::move(what);
  return b;
}

InputBinding hold(std::vector<std::string> inputs, std::vector<std::string> targets, std::string what,
                  std::function<bool(App&)> when = {}) {
  InputBinding b = press(std::move(inputs), std::move(targets), std::move(what));
  b.kind = K::Hold;
  b.when = std::move(when);
  return b;
}

InputBinding lever(std::vector<std::string> inputs, float direction, std::string what) {
  InputBinding b = press(std::move(inputs), {"Lever"}, std::move(what));
  b.kind = K::StepSlider;
  b.value = direction;
  b.stops = kLeverStops;
  return b;
}

InputBinding wheel(std::vector<std::string> inputs, float direction, std::string what) {
  InputBinding b = press(std::move(inputs), {"SteeringWheelControl"}, std::move(what));
  b.kind = K::Steer;
  b.value = direction;
  b.when = wheelMode;
  return b;
}

InputBinding plain(std::vector<std::string> inputs, InputActionKind kind, std::string what) {
  InputBinding b;
  b.inputs = std::move(inputs);
  b.kind = kind;
  b.what = std::move(what);
  return b;
}

InputBinding focus(std::vector<std::string> inputs, InputActionKind kind) {
  InputBinding b = plain(std::move(inputs), kind, "Move the focus");
  b.keysLabel = "Arrows";
  b.padLabel = "D-pad";
  return b;
}

}  // namespace

BindingTable inputBindings() {
  BindingTable t;
  t.bindings = {
      // Dialogs first: Esc and B close what is on top, pause a level, go back, and on the main
      // menu ask whether to quit.
      press({"Escape", "Pad B"},
            {"ResumeBtn", "NotNowBtn", "NoBtn", "OkBtn", "SettingsOk", "PrivacyOkayBtn", "PolicyAccept",
             "QuitNo", "PauseBtn", "BackToMenu", "MenuBtn", "Exit"},
            "Pause / back"),
      press({"Pad Start"}, {"ResumeBtn", "PauseBtn"}, "Pause / resume"),
      // The ship's lever, the car's pedals, the motorbike's and the tricycle's buttons.
      lever({"Up", "W", "Pad Right Trigger"}, -1, "Lever ahead"),
      lever({"Down", "S", "Pad Left Trigger"}, +1, "Lever astern"),
      hold({"Up", "W", "Pad Right Trigger"}, {"Forward", "TricycleForward", "Gas"}, "Gas / forward"),
      hold({"Down", "S", "Pad Left Trigger"}, {"Backward", "Brake"}, "Brake / reverse"),
      wheel({"Left", "A"}, -1, "Steer left"),
      wheel({"Right", "D"}, +1, "Steer right"),
      wheel({"Pad Left Stick X"}, 0, "Steer left"),
      hold({"Left", "A", "Pad Left Stick Left"}, {"Left", "TricycleLeft", "SteerLeft"}, "Steer left",
           buttonMode),
      hold({"Right", "D", "Pad Left Stick Right"}, {"Right", "TricycleRight", "SteerRight"}, "Steer right",
           buttonMode),
      hold({"Space", "Pad X"}, {"Handbrake"}, "Handbrake"),
      hold({"Left Shift", "Right Shift", "Pad Right Shoulder"}, {"Shift"}, "Boost"),
      press({"R", "Pad Y"}, {"refresh"}, "Reset the car"),
      press({"C", "Pad Left Shoulder"}, {"CameraSwitch"}, "Camera"),
      press({"M"}, {"SteeringButton", "ControllerButton"}, "Wheel / buttons"),
      // The focus ring.
      focus({"Up", "Pad Up", "Pad Left Stick Up"}, K::FocusUp),
      focus({"Down", "Pad Down", "Pad Left Stick Down"}, K::FocusDown),
      focus({"Left", "Pad Left", "Pad Left Stick Left"}, K::FocusLeft),
      focus({"Right", "Pad Right", "Pad Left Stick Right"}, K::FocusRight),
      plain({"Tab"}, K::FocusNext, "Next / previous control"),
      plain({"Shift+Tab"}, K::FocusPrevious, "Next / previous control"),
      plain({"Return", "Keypad Enter", "Space", "Pad A"}, K::Confirm, "Press the focused button"),
      plain({"H", "Pad Back"}, K::Help, "This help"),
  };
  t.focusFirst = {"OkButton", "ResumeBtn", "NextBtn",        "BtnPlay",    "PlayLevel",    "OkName",
                  "QuitYes",  "AcceptBtn", "PrivacyOkayBtn", "SettingsOk", "PolicyAccept", "RateBtn",
                  "YesBtn",   "OkBtn",     "ReplayBtn",      "PauseBtn"};
  t.onFocusLost = {"PauseBtn"};
  return t;
}

}  // namespace mr::game
