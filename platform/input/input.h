#pragma once
// The player's keys, mouse and pad, turned into what a finger could do on the screen.
//
// Every input has a name: keys by their label ("Up", "W", "Space", "Return", "Escape", "Tab",
// "Left Shift"), pad buttons as "Pad A", "Pad B", "Pad Start", "Pad Back", "Pad Up"... and the
// pad's sticks and triggers as directions that count as held past a threshold ("Pad Left Stick
// Left", "Pad Right Trigger"). A binding table (data, given by the game) says what each input does:
// hold a control down while the input is held (a pedal), press a button, step a slider, turn a
// wheel, move the focus ring, press the focused control, show the help. Several bindings may share
// an input: the first one whose control a finger could reach now acts, so one key drives the car,
// the bike or the tricycle, and moves the focus on a menu. Everything goes through the UI input
// (platform/ui/ui_input.h) as the on-screen controls do, so a key does exactly what its button
// does, and nothing a hidden, covered or disabled button could not.
//
// Held inputs are tracked from the events given here, never from a device's own state, so
// injected and real events behave the same. releaseAll() lets go of everything (the window lost
// the focus, a pad went away).
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/object.h"
#include "platform/math/math.h"
#include "platform/ui/ui_input.h"

namespace mr {

class ScreenOverlay;

enum class InputActionKind {
  Hold,           // a finger down on the first reachable target while the input is held
  Press,          // a click on the first reachable target when the input goes down
  StepSlider,     // the first reachable slider moves to the next of `stops` in the `value` direction
  Steer,          // holds the first reachable wheel (a slider) turned to the input's value
  FocusNext,      // Tab
  FocusPrevious,  // Shift+Tab
  FocusUp,
  FocusDown,
  FocusLeft,
  FocusRight,
  Confirm,  // presses the focused control
  Help,     // shows or hides the help
};

struct InputBinding {
  std::vector<std::string> inputs;  // any of them
  InputActionKind kind = InputActionKind::Press;
  std::vector<std::string> targets;  // object names, the first reachable one is used
  float value = 0;                   // the wheel's turn for a key (a stick gives its own), the step's
  std::vector<float> stops;          // a slider's positions, in order
  std::string what;                  // for the help: "Gas", "Pause"; bindings with one text share a line
  // When set, the help's text for the screen on view in place of `what` (the vehicle it resets).
  std::function<std::string(App&)> shownAs;
  std::string keysLabel, padLabel;  // the help's names for the inputs, when not their own
  // When set, the binding acts only while this holds (the car's steering-wheel mode).
  std::function<bool(App&)> when;
};

struct BindingTable {
  std::vector<InputBinding> bindings;  // in the order they are tried
  // The controls the focus ring starts on, the likeliest first ("OK" of a panel, "Next", "Play").
  std::vector<std::string> focusFirst;
  // The controls of play (a level's HUD buttons, the wheel, the lever): each is worked by its own
  // key or pad button, so the ring never stops on them, and Enter or the pad's A in play press
  // nothing by accident.
  std::vector<std::string> playControls;
  // Pressed when a pad goes away or the window loses the focus, if a finger could press it (pause).
  std::vector<std::string> onFocusLost;
};

// What the player did, as the UI saw it: a recording of these replays the play.
struct InputDone {
  enum Kind {
    PointerDown,  // on `object`
    PointerUp,
    Press,
    Slider,      // `object` moved to `value`
    ScreenDown,  // the mouse at `point`
    ScreenUp,
    ScreenMove,
    Type,  // `text` typed into the focused text input
    Erase,
    Submit,  // Enter in the field: the entry confirmed
    Leave,   // Esc in the field: the entry left as it stands
  };
  InputDone(Kind k, GameObject* o = nullptr, Vec2 p = {}) : kind(k), object(o), point(p) {}
  Kind kind;
  GameObject* object = nullptr;
  Vec2 point;
  float value = 0;
  std::string text;
};

// One line of the help: the inputs and what they do.
struct HelpLine {
  std::string keys;
  std::string pad;
  std::string what;
};

class PlayerInput : public Facility {
 public:
  PlayerInput(App& app, BindingTable table);
  ~PlayerInput() override;
  // The app's player input; null until install() made one.
  static PlayerInput* of(App& app);
  static PlayerInput& install(App& app, BindingTable table);

  const BindingTable& table() const { return table_; }

  // Keys and pad buttons: a repeated down of a held input does nothing; an input nobody bound does
  // nothing.
  void inputDown(const std::string& input);
  void inputUp(const std::string& input);
  // An analogue input, -1..1 for sticks, 0..1 for triggers: held past its threshold in each
  // direction ("Pad Left Stick" gives "... Left" and "... Right"); a wheel follows it.
  void axis(const std::string& stick, float value);
  bool isHeld(const std::string& input) const { return held_.count(input) > 0; }
  // Lets go of every held input (only those starting with `prefix`, "Pad ", when given) and
  // presses the focus-lost control (pause) when a finger could.
  void releaseAll(const std::string& prefix = {}, bool pause = true);

  // The mouse, in screen pixels (origin top left).
  void mouseDown(Vec2 point);
  void mouseUp(Vec2 point);
  void mouseMove(Vec2 point);
  // Typed text (UTF-8) for the focused text input; the keys that edit it.
  void text(const std::string& utf8);
  bool typing() const;  // a text input has the focus: keys type, they do not drive

  // The focus ring: the control that Enter presses, null when none could be pressed.
  GameObject* focused();
  // Where the ring is drawn (the focus as the last frame left it).
  GameObject* ringTarget() const;
  bool ringShown() const { return ringShown_; }
  bool helpShown() const { return helpShown_; }
  void setHelpShown(bool on) { helpShown_ = on; }
  // The keys of what a finger could reach now.
  std::vector<HelpLine> help();
  // How the help names one of a binding's inputs ("Enter", "RT", "Left stick"); empty for an input
  // it leaves out (the second Shift).
  static std::string helpLabel(const InputBinding& b, const std::string& input);
  static bool isPadInput(const std::string& input);

  // Called when the device vibrates (the game's Vibration setting allowing): the pads rumble.
  void setRumble(std::function<void()> rumble) { rumble_ = std::move(rumble); }

  // Sees everything the input did to the game.
  void setObserver(std::function<void(const InputDone&)> observer) { observer_ = std::move(observer); }

  void endOfFrame() override;

 private:
  struct Active {
    const InputBinding* binding;
    ObjectRef target;
  };
  bool act(const InputBinding& b, const std::string& input, float value, Active& active);
  void finish(const Active& a);
  GameObject* reachable(const std::vector<std::string>& names);
  bool onScreen(GameObject& o);
  bool canReach(GameObject& o);
  bool isPlayControl(const GameObject& o) const;
  // The drawing-order index of the topmost panel (a picture that is no control) holding a control
  // the ring could stop at; -1 when no control sits on a panel.
  int topPanel();
  // While one is alive the topmost panel is found once (with the layout held): many questions
  // about one moment.
  class TopPanelHold {
   public:
    explicit TopPanelHold(PlayerInput& in);
    ~TopPanelHold();
    TopPanelHold(const TopPanelHold&) = delete;
    TopPanelHold& operator=(const TopPanelHold&) = delete;

   private:
    PlayerInput& in_;
    UiInput::LayoutHold hold_;
  };
  bool hold(GameObject& o);
  void letGo(GameObject& o);
  bool steer(GameObject& o, float value);
  std::vector<GameObject*> focusables();
  void refreshFocus();
  void moveFocus(InputActionKind kind);
  void tell(InputDone done);

  App& app_;
  BindingTable table_;
  UiInput& ui_;
  std::set<std::string> held_;
  std::vector<std::pair<std::string, Active>> active_;  // per held input
  std::vector<std::pair<ObjectRef, int>> holders_;      // how many inputs hold each control
  ObjectRef focus_;
  std::vector<ObjectRef> lastFocusables_;
  int topPanel_ = -1;
  int topPanelHeld_ = 0;
  bool mouseDown_ = false;
  bool ringShown_ = true;
  bool helpShown_ = false;
  std::shared_ptr<ScreenOverlay> overlay_;
  std::function<void(const InputDone&)> observer_;
  std::function<void()> rumble_;
  int vibrations_ = -1;  // the subscription to the device's vibration
};

}  // namespace mr
