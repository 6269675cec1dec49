#include "app/input_bindings.h"

#include "core/game_manager.h"
#include "core/level_table.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"

namespace mr::game {

namespace {

using K = InputActionKind;

// The ship's lever from its fast end: full ahead, half, slow, stop (the handbrake band), astern.
const std::vector<float> kLeverStops = {0.09f, 0.225f, 0.375f, 0.55f, 0.75f};

// Which of the car's two steering sets a row works with.
enum class Mode { Any, Wheel, Buttons };

bool wheelMode(App& app) {
  const CarController* car = CarController::player(app.world());
  return car && car->steeringWheel;
}
bool buttonMode(App& app) {
  return !wheelMode(app);
}

// The reset button puts the level's own vehicle back on its wheels: the help names it.
std::string resetWhat(App& app) {
  const levels::Level* l = levels::level(GameManager::Instance().i_CurrentLevel);
  const GameObject* v = l ? app.world().find(l->vehicle) : nullptr;
  if (!v) return "Reset the vehicle";
  if (v->getComponent<Motorbike>()) return "Reset the motorbike";
  if (const CarController* c = v->getComponent<CarController>())
    return c->boat ? "Reset the ship" : "Reset the car";
  if (v->getComponent(std::string("CapsuleManController1"))) return "Reset the tricycle";
  return "Reset the vehicle";
}

// One row of the table. `value` is a lever row's direction or a wheel key's turn; `keys` and
// `pad` are the help's names for the inputs when they are not their own.
struct Row {
  K kind;
  std::vector<std::string> inputs;
  std::vector<std::string> targets;
  std::string what;
  float value = 0;
  Mode mode = Mode::Any;
  std::string keys = {}, pad = {};
  std::string (*shownAs)(App&) = nullptr;
};

// In the order they are tried: the first row whose control a finger could reach acts.
const std::vector<Row>& rows() {
  // A result dialog is not on the list: the player sees the result and picks Next, Replay or
  // Menu on it (Esc meant as a pause at the finish left for the menu before the dialog was read).
  const std::vector<std::string> back = {"ResumeBtn",  "NotNowBtn",      "NoBtn",        "OkBtn",
                                         "SettingsOk", "PrivacyOkayBtn", "PolicyAccept", "QuitNo",
                                         "PauseBtn",   "BackToMenu",     "Exit"};
  // clang-format off
  static const std::vector<Row> kRows = {
      // Dialogs first: Esc and B close what is on top, pause a level, go back, and on the main
      // menu ask whether to quit.
      {K::Press,      {"Escape", "Pad B"},                       back,                                   "Pause / back"},
      {K::Press,      {"Pad Start"},                             {"ResumeBtn", "PauseBtn"},              "Pause / resume"},
      // The ship's lever, the car's pedals, the motorbike's and the tricycle's buttons.
      {K::StepSlider, {"Up", "W", "Pad Right Trigger"},          {"Lever"},                              "Lever ahead", -1},
      {K::StepSlider, {"Down", "S", "Pad Left Trigger"},         {"Lever"},                              "Lever astern", +1},
      {K::Hold,       {"Up", "W", "Pad Right Trigger"},          {"Forward", "TricycleForward", "Gas"},  "Gas / forward"},
      {K::Hold,       {"Down", "S", "Pad Left Trigger"},         {"Backward", "Brake"},                  "Brake / reverse"},
      {K::Steer,      {"Left", "A"},                             {"SteeringWheelControl"},               "Steer left", -1, Mode::Wheel},
      {K::Steer,      {"Right", "D"},                            {"SteeringWheelControl"},               "Steer right", +1, Mode::Wheel},
      {K::Steer,      {"Pad Left Stick X"},                      {"SteeringWheelControl"},               "Steer left", 0, Mode::Wheel},
      {K::Hold,       {"Left", "A", "Pad Left Stick Left"},      {"Left", "TricycleLeft", "SteerLeft"},  "Steer left", 0, Mode::Buttons},
      {K::Hold,       {"Right", "D", "Pad Left Stick Right"},    {"Right", "TricycleRight", "SteerRight"}, "Steer right", 0, Mode::Buttons},
      {K::Hold,       {"Space", "Pad X"},                        {"Handbrake"},                          "Handbrake"},
      {K::Hold,       {"Left Shift", "Right Shift", "Pad Right Shoulder"}, {"Shift"},                    "Boost"},
      // The buttons of play, each on its own key (the focus ring leaves them alone).
      {K::Press,      {"R", "Pad Y"},                            {"refresh"},                            "Reset the vehicle", 0, Mode::Any, "", "", resetWhat},
      {K::Press,      {"C", "Pad Left Shoulder"},                {"CameraButton"},                       "Camera"},
      // The stick that steers, pressed, changes how it steers. The D-pad has nothing to focus
      // while driving, so its up takes the offer of extra time on the HUD's top row; the farmer
      // waves on RB, which boosts only on the motorbike's level.
      {K::Press,      {"M", "Pad Left Stick Press"},             {"SteeringButton", "ControllerButton"}, "Wheel / buttons"},
      {K::Press,      {"V", "Pad Up"},                           {"WatchVideoBtn"},                      "Extra time for an advert", 0, Mode::Any, "", "D-pad up"},
      {K::Press,      {"F", "Pad Right Shoulder"},               {"FarmerWave"},                         "The farmer waves"},
      // The focus ring.
      {K::FocusUp,    {"Up", "Pad Up", "Pad Left Stick Up"},          {}, "Move the focus", 0, Mode::Any, "Arrows", "D-pad"},
      {K::FocusDown,  {"Down", "Pad Down", "Pad Left Stick Down"},    {}, "Move the focus", 0, Mode::Any, "Arrows", "D-pad"},
      {K::FocusLeft,  {"Left", "Pad Left", "Pad Left Stick Left"},    {}, "Move the focus", 0, Mode::Any, "Arrows", "D-pad"},
      {K::FocusRight, {"Right", "Pad Right", "Pad Left Stick Right"}, {}, "Move the focus", 0, Mode::Any, "Arrows", "D-pad"},
      {K::FocusNext,     {"Tab"},                                     {}, "Next / previous control"},
      {K::FocusPrevious, {"Shift+Tab"},                               {}, "Next / previous control"},
      {K::Confirm,    {"Return", "Keypad Enter", "Space", "Pad A"},   {}, "Press the focused button"},
      {K::Help,       {"H", "Pad Back"},                              {}, "This help"},
  };
  // clang-format on
  return kRows;
}

}  // namespace

BindingTable inputBindings() {
  BindingTable t;
  for (const Row& r : rows()) {
    InputBinding b;
    b.inputs = r.inputs;
    b.kind = r.kind;
    b.targets = r.targets;
    b.value = r.value;
    if (r.kind == K::StepSlider) b.stops = kLeverStops;
    b.what = r.what;
    b.keysLabel = r.keys;
    b.padLabel = r.pad;
    if (r.mode == Mode::Wheel) b.when = wheelMode;
    if (r.mode == Mode::Buttons) b.when = buttonMode;
    if (r.shownAs) b.shownAs = r.shownAs;
    t.bindings.push_back(std::move(b));
  }
  t.focusFirst = {"SkipButton", "OkButton",     "ResumeBtn", "NextBtn",   "BtnPlay",
                  "PlayLevel",  "OkName",       "QuitNo",    "AcceptBtn", "PrivacyOkayBtn",
                  "SettingsOk", "PolicyAccept", "RateBtn",   "YesBtn",    "OkBtn",
                  "ReplayBtn",  "Vehicle1",     "Vehicle2",  "Vehicle3",  "Vehicle4"};
  t.playControls = {"PauseBtn",     "refresh",       "SteeringButton",       "ControllerButton",
                    "CameraButton", "WatchVideoBtn", "SteeringWheelControl", "Lever",
                    "FarmerWave"};
  t.onFocusLost = {"PauseBtn"};
  return t;
}

}  // namespace mr::game
