// The player's hand on the UI: presses, a finger's down and up, sliders, toggles and typed text.
//
//   {"press": O}  {"pointer_down": O}  {"pointer_up": O}  {"press_blocked": {"object": O, "by": S}}
//   {"click_at": [x, y]}  {"pointer_down_at": [x, y]}  {"pointer_up_at": [x, y]}  {"pointer_move": [x, y]}
//   {"slider": {"object": O, "value": V}}  {"toggle": {"object": O, "on": B}}  {"text": {"object": O,
//   "value": S}}
//
// O is an object as the runner names them ("PauseBtn" or {"with": "Type"}). Each acts as a player
// would and fires the control's bindings; what a player could not do fails the step with the reason.
// A press finds the control where the screen shows it and is refused where something drawn on top
// covers it; press_blocked is a tap a player makes that must not get through ("by" is part of the
// reason, "loading" say). The *_at steps put the pointer at a point of the screen in pixels (origin
// top left), as the mouse does.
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

Vec2 point(const char* step, const json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    throw StepError(std::string(step) + ": expected [x, y] in screen pixels, got " + v.dump());
  return {v[0].get<float>(), v[1].get<float>()};
}

}  // namespace

void registerUiSteps(Runner& runner) {
  runner.addStep("press_blocked", "{\"object\": O, \"by\": S}  a tap on O that what covers it must stop",
                 [](Runner& r, const json& v) {
                   const json& by = member("press_blocked", v, "by", "text");
                   if (!by.is_string())
                     throw StepError("press_blocked: \"by\": expected a text, got " + by.dump());
                   const UiResult result = UiInput::of(r.app()).press(r.object(v["object"], true));
                   if (result.done()) throw StepError("press_blocked: the press got through");
                   if (result.refused.find(by.get<std::string>()) == std::string::npos)
                     throw StepError("press_blocked: refused for another reason: " + result.refused);
                 });
  runner.addStep("click_at", "[x, y]  the pointer down and up at a screen point",
                 [](Runner& r, const json& v) {
                   const Vec2 at = point("click_at", v);
                   check("click_at", UiInput::of(r.app()).pointerDownAt(at));
                   check("click_at", UiInput::of(r.app()).pointerUpAt(at));
                 });
  runner.addStep("pointer_down_at", "[x, y]  the pointer down at a screen point",
                 [](Runner& r, const json& v) {
                   check("pointer_down_at", UiInput::of(r.app()).pointerDownAt(point("pointer_down_at", v)));
                 });
  runner.addStep("pointer_up_at", "[x, y]  the pointer up at a screen point", [](Runner& r, const json& v) {
    check("pointer_up_at", UiInput::of(r.app()).pointerUpAt(point("pointer_up_at", v)));
  });
  runner.addStep("pointer_move", "[x, y]  the pointer moved to a screen point", [](Runner& r, const json& v) {
    UiInput::of(r.app()).pointerMoveTo(point("pointer_move", v));
  });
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
