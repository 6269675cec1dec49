#pragma once
// The player's finger on the UI. A press reaches an object when a player could press it: the
// object is active in the hierarchy, neither it nor a parent is collapsed to scale 0, no canvas
// above it is switched off, and it (or the nearest parent carrying a control, as when a button's
// label is tapped) has an enabled control that takes the finger (an interactable button, toggle,
// slider or text input, an enabled sprite button, pointer events, a game component implementing
// PointerHandler). Otherwise the action is refused with the reason and nothing is called.
//
// A press also has to find the object on the screen: the finger goes down in the middle of the
// object's rectangle as the layout (layout.h) draws it, and is refused when that point is off the
// screen or when something drawn on top takes it there (a dialog, a loading screen, an advert).
// Objects that nobody placed with a rectangle skip that test.
//
// Pointer down and up reach every such control of the object; an up on the object the finger
// went down on, while it can still be pressed, is also a click (a button's onClick, a toggle's
// flip). With multi-touch off a second finger is refused while one is down.
//
// The mouse (or a test's pointer at a screen point) uses the same path: pointerDownAt() presses
// what is on top at the point, a slider follows the pointer while it is held, and a text input
// that was pressed takes the typed text until another control is pressed. Between a scene's load
// (at the end of a frame) and the next frame's start() calls the screen has been neither set up
// nor drawn: the pointer at a point presses nothing then, and the player's keys wait too.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/ui/layout.h"

namespace mr {

// One piece of what an overlay shows, in canvas units: a sprite of the sprite table with a text.
struct OverlayPanel {
  Box rect;
  std::string sprite;
  std::string text;
  float textSize = 32;
  Color textColor{1, 1, 1, 1};
  bool bold = false;
  float opacity = 1;  // of the sprite and the text together (a panel fading out)
};

// Something drawn over every canvas (an advert): it takes the finger wherever it covers.
class ScreenOverlay {
 public:
  virtual ~ScreenOverlay() = default;
  // What it shows now, bottom first.
  virtual void panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const = 0;
  // What covers the screen point ("the interstitial advert"), empty when nothing does.
  virtual std::string covers(Vec2 screenPoint, const UiLayout& layout) const = 0;
  // A finger went down and up at the point while it was covered.
  virtual void click(Vec2 screenPoint, const UiLayout& layout) = 0;
};

struct UiResult {
  std::string refused;  // empty: done
  bool done() const { return refused.empty(); }
};

class UiInput : public Facility {
 public:
  explicit UiInput(App& app);
  // The app's UI input, created on first use.
  static UiInput& of(App& app);

  // Empty when a finger could press the object now; otherwise why not.
  std::string whyNotPressable(const GameObject& object) const;
  // Empty when a press would reach the object now, also on the screen (not covered, not off it).
  std::string whyNotReachable(GameObject& object);

  UiResult press(GameObject& object);  // a full click: down, then up
  UiResult pointerDown(GameObject& object);
  UiResult pointerUp(GameObject& object);

  // The pointer at a screen point (pixels, origin top left, y down).
  UiResult pointerDownAt(Vec2 screenPoint);
  UiResult pointerUpAt(Vec2 screenPoint);
  // Hover, and a held slider following the pointer.
  void pointerMoveTo(Vec2 screenPoint);
  // The control under the pointer, if any.
  GameObject* hovered() const;
  Vec2 pointerPosition() const { return pointer_; }

  // Typing into the text input that was pressed last: text appended, the last character taken
  // away, the entry finished and confirmed (Enter), the entry finished and left (Esc). Refused
  // when no text input has the focus. A field whose confirmation acts (it has onSubmit bindings)
  // keeps the focus when it is still there afterwards and no other screen is on its way, so that
  // an entry it refused is typed on; any other field lets the focus go.
  UiResult typeText(const std::string& utf8);
  UiResult eraseLastCharacter();
  UiResult submitText();
  UiResult leaveText();
  GameObject* focused() const;

  // The UI laid out for the device's screen as it is now.
  const UiLayout& layout();
  // While one is alive the layout is built once and then reused: for many questions about one
  // moment (which of these controls could a finger reach?), with nothing changed in between.
  class LayoutHold {
   public:
    explicit LayoutHold(UiInput& ui) : ui_(ui) {
      ui_.layout();
      ++ui_.layoutHolds_;
    }
    ~LayoutHold() { --ui_.layoutHolds_; }
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

   private:
    UiInput& ui_;
  };
  // Overlays draw and take the pointer above every canvas, the last added on top.
  void addOverlay(std::shared_ptr<ScreenOverlay> overlay) { overlays_.push_back(std::move(overlay)); }
  void removeOverlay(const ScreenOverlay* overlay);
  // A scene has loaded and its components have not started yet.
  bool sceneStarting() const { return sceneStarting_; }
  void afterSequences() override { sceneStarting_ = false; }
  const std::vector<std::shared_ptr<ScreenOverlay>>& overlays() const { return overlays_; }
  // What covers a screen point above every canvas, empty when nothing does.
  std::string overlayAt(Vec2 screenPoint);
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
  std::string coveredOrOffScreen(const GameObject& object, GameObject& control);
  void dragSlider(GameObject& control, Vec2 screenPoint);

  App& app_;
  bool multiTouch_ = true;
  std::vector<ObjectRef> held_;
  UiLayout layout_;
  int layoutHolds_ = 0;
  std::vector<std::shared_ptr<ScreenOverlay>> overlays_;
  Vec2 pointer_{-1, -1};
  ObjectRef pointerHeld_;  // what the pointer went down on
  ScreenOverlay* overlayHeld_ = nullptr;
  ObjectRef hovered_;
  ObjectRef focused_;
  bool sceneStarting_ = false;
};

}  // namespace mr
