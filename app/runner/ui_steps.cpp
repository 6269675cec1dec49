// The player's hand on the UI: presses, a finger's down and up, sliders, toggles and typed text.
//
//   {"press": O}  {"pointer_down": O}  {"pointer_up": O}
//   {"slider": {"object": O, "value": V}}  {"toggle": {"object": O, "on": B}}  {"text": {"object": O,
//   "value": S}}
//
// O is an object as the runner names them ("PauseBtn" or {"with": "Type"}). Each acts as a player
// would and fires the control's bindings; what a player could not do fails the step with the reason.
#include <string>

#include "app/runner/runner.h"
#include "platform/ui/ui_input.h"

namespace mr::runner {

namespace {

void check(const char* step, const UiResult& result) {
  if (!result.done()) throw StepError(std::string(step) + ": " + result.refused);
}

const json& member(const char* step, const json& v, const char* key, const char* what) {
  if (!v.is_object() || !v.contains("object") || !v.contains(key))
    throw StepError(std::string(step) + ": expected {\"object\": O, \"" + key + "\": " + what + "}");
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it.key() != "object" && it.key() != key)
      throw StepError(std::string(step) + ": unknown key \"" + it.key() + "\" (expected \"object\" and \"" +
                      key + "\")");
  return v[key];
}

}  // namespace

void registerUiSteps(Runner& runner) {
  runner.addStep("press", "O  press a control as a player would", [](Runner& r, const json& v) {
    check("press", UiInput::of(r.app()).press(r.object(v, true)));
  });
  runner.addStep("pointer_down", "O  put a finger down on a control", [](Runner& r, const json& v) {
    check("pointer_down", UiInput::of(r.app()).pointerDown(r.object(v, true)));
  });
  runner.addStep("pointer_up", "O  lift the finger from a control", [](Runner& r, const json& v) {
    check("pointer_up", UiInput::of(r.app()).pointerUp(r.object(v, true)));
  });
  runner.addStep("slider", "{\"object\": O, \"value\": V}  drag a slider to V", [](Runner& r, const json& v) {
    const json& value = member("slider", v, "value", "number");
    if (!value.is_number()) throw StepError("slider: \"value\": expected a number, got " + value.dump());
    check("slider", UiInput::of(r.app()).setSlider(r.object(v["object"], true), value.get<float>()));
  });
  runner.addStep("toggle", "{\"object\": O, \"on\": B}  switch a toggle", [](Runner& r, const json& v) {
    const json& on = member("toggle", v, "on", "true or false");
    if (!on.is_boolean()) throw StepError("toggle: \"on\": expected true or false, got " + on.dump());
    check("toggle", UiInput::of(r.app()).setToggle(r.object(v["object"], true), on.get<bool>()));
  });
  runner.addStep(
      "text", "{\"object\": O, \"value\": S}  type S into a text field", [](Runner& r, const json& v) {
        const json& text = member("text", v, "value", "text");
        if (!text.is_string()) throw StepError("text: \"value\": expected a text, got " + text.dump());
        check("text", UiInput::of(r.app()).enterText(r.object(v["object"], true), text.get<std::string>()));
      });
}

}  // namespace mr::runner
