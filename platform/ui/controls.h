#pragma once
// The controls a finger acts on, and the UI layout components.
//
// Pointer events reach every enabled component of the pressed object that implements
// PointerHandler: the controls below, and game components that want the finger's down and up
// (`class Pedal : public Component, public PointerHandler`). UiInput (ui_input.h) decides whether
// a press can reach an object at all.
//
// Scene fields, by component:
//   Button        "interactable", "onClick" (bindings, see binding.h)
//   Slider        "minValue", "maxValue", "wholeNumbers", "value", "interactable", "onValueChanged"
//   Toggle        "isOn", "interactable", "onValueChanged"
//   TextInput     "text", "characterLimit" (0: none), "interactable", "onValueChanged", "onEndEdit",
//                 "onSubmit"
//   PointerEvents "onPointerDown", "onPointerUp", "onPointerClick"
//   Canvas        "sortingOrder", "referenceResolution" [w, h], "pixelsPerUnit"; its enabled flag
//                 switches drawing and input of everything below it (layout.h lays canvases out)
//   AnchoredRect  "anchorMin", "anchorMax", "pivot", "anchoredPosition", "size" (see layout.h)
// Values set from the scene fire no change bindings; values set through setValue(), setIsOn()
// and setText() do when they change.
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/ui/binding.h"

namespace mr {

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerDown() {}
  virtual void onPointerUp() {}
  // A down and an up on the same object, while it could still be pressed.
  virtual void onPointerClick() {}
  // Whether this control takes the finger now (a control that is not interactable does not).
  virtual bool acceptsPointer() const { return true; }
};

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;

  void onPointerClick() override { fireBindings(onClick, *this, "onClick"); }
  bool acceptsPointer() const override { return interactable; }
  static void describe(TypeBuilder<Button>& t);
};

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  std::vector<Binding> onValueChanged;

  // Kept within minValue..maxValue (rounded with wholeNumbers).
  float value() const { return fit(value_); }
  // Fires onValueChanged with the new value when it changes.
  void setValue(float value);
  void setValueWithoutNotify(float value) { value_ = fit(value); }
  bool acceptsPointer() const override { return interactable; }
  static void describe(TypeBuilder<Slider>& t);

 private:
  float fit(float v) const;
  void setStored(float v) { value_ = v; }
  float value_ = 0;
};

class Toggle : public Component, public PointerHandler {
 public:
  bool interactable = true;
  std::vector<Binding> onValueChanged;

  bool isOn() const { return isOn_; }
  // Fires onValueChanged with the new state when it changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }
  // A click flips it.
  void onPointerClick() override { setIsOn(!isOn_); }
  bool acceptsPointer() const override { return interactable; }
  static void describe(TypeBuilder<Toggle>& t);

 private:
  bool isOn_ = false;
};

class TextInput : public Component, public PointerHandler {
 public:
  int characterLimit = 0;
  bool interactable = true;
  std::vector<Binding> onValueChanged;
  std::vector<Binding> onEndEdit;
  std::vector<Binding> onSubmit;        // Enter pressed in the field: the entry is confirmed
  std::vector<Binding> onLimitReached;  // typed text went past characterLimit and was cut

  const std::string& text() const { return text_; }
  // Cut to characterLimit characters; fires onValueChanged with the text when it changes, and
  // onLimitReached when some of it was cut.
  void setText(const std::string& text);
  void setTextWithoutNotify(const std::string& text) { text_ = text; }
  // The player finished typing: fires onEndEdit with the text.
  void submit() { fireBindings(onEndEdit, *this, "onEndEdit", text_); }
  // The player confirmed the entry (Enter): fires onSubmit with the text.
  void confirm() { fireBindings(onSubmit, *this, "onSubmit", text_); }
  bool acceptsPointer() const override { return interactable; }
  static void describe(TypeBuilder<TextInput>& t);

 private:
  std::string textValue() const { return text_; }
  std::string text_;
};

// Bindings for a finger's down, up and click on any object (an object that is not a button).
class PointerEvents : public Component, public PointerHandler {
 public:
  std::vector<Binding> onPointerDownBindings;
  std::vector<Binding> onPointerUpBindings;
  std::vector<Binding> onPointerClickBindings;

  void onPointerDown() override { fireBindings(onPointerDownBindings, *this, "onPointerDown"); }
  void onPointerUp() override { fireBindings(onPointerUpBindings, *this, "onPointerUp"); }
  void onPointerClick() override { fireBindings(onPointerClickBindings, *this, "onPointerClick"); }
  static void describe(TypeBuilder<PointerEvents>& t);
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  // The screen this layer was laid out for; it is scaled to fit inside the real one.
  Vec2 referenceResolution{1280, 720};
  // Canvas units per unit of the transforms' local positions below it (tweens move objects by
  // transform units).
  float pixelsPerUnit = 1;
  static void describe(TypeBuilder<Canvas>& t);
};

// A UI element's rectangle within its parent's: anchors and pivot as fractions, its position
// relative to its anchors, and its size (layout.h).
class AnchoredRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 size{100, 100};
  static void describe(TypeBuilder<AnchoredRect>& t);
};

}  // namespace mr
