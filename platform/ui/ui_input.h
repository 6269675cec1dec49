#pragma once
// The player's finger on the UI. A press reaches an object when a player could press it: the
// object is active in the hierarchy, neither it nor a parent is collapsed to scale 0, no canvas
// above it is switched off, and it (or the nearest parent carrying a control, as when a button's
// label is tapped) has an enabled control that takes the finger (an interactable button, toggle,
// slider or text input, an enabled sprite button, pointer events, a game component implementing
// PointerHandler). Otherwise the action is refused with the reason and nothing is called.
//
// Pointer down and up reach every such control of the object; an up on the object the finger
// went down on, while it can still be pressed, is also a click (a button's onClick, a toggle's
// flip). With multi-touch off a second finger is refused while one is down.
#include <string>
#include <vector>

#include "platform/engine/app.h"

namespace mr {

struct UiResult {
  std::string refused;  // empty: done
  bool done() const { return refused.empty(); }
};

class UiInput : public Facility {
 public:
  explicit UiInput(App& app) : app_(app) {}
  // The app's UI input, created on first use.
  static UiInput& of(App& app);

  // Empty when a finger could press the object now; otherwise why not.
  std::string whyNotPressable(const GameObject& object) const;

  UiResult press(GameObject& object);  // a full click: down, then up
  UiResult pointerDown(GameObject& object);
  UiResult pointerUp(GameObject& object);
  // Drags a slider to a value (kept within its range), sets a toggle, types a text and
  // finishes it: as a player would, firing the change bindings.
  UiResult setSlider(GameObject& object, float value);
  UiResult setToggle(GameObject& object, bool on);
  UiResult enterText(GameObject& object, const std::string& text);

  // Whether a finger is down on the object (or on the parent whose control it reaches).
  bool isHeld(const GameObject& object) const;
  bool multiTouch() const { return multiTouch_; }
  void setMultiTouch(bool on) { multiTouch_ = on; }

 private:
  GameObject* controlObject(const GameObject& object) const;
  std::string blocked(const GameObject& object) const;
  template <class T>
  std::string whyNotUsable(const GameObject& object, const char* what, T*& control) const;
  void prune();

  App& app_;
  bool multiTouch_ = true;
  std::vector<ObjectRef> held_;
};

}  // namespace mr
