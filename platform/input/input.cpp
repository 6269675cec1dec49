/*
 * Turns keys, pad buttons, sticks, the mouse and typed text into presses, holds and slider moves
 * on the screen's controls. inputDown tries the table's bindings in order until act carries one
 * out. A hold or a steer is kept in active_ under the input's name, so the matching inputUp can
 * let go of the same object. Targets are looked up by name and must pass canReach, which keeps
 * keys off what lies under the topmost panel with controls. The focus ring draws its candidates
 * from the same test, and tell passes what was done to the observer.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/notice.h"
#include "platform/engine/world.h"
#include "platform/input/overlay.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_input.h"

namespace mr {

namespace {

// The comparisons in axis are strict and work on both sides: 0.6 holds one direction, -0.6 the
// opposite one, and exactly 0.5 holds neither.
constexpr float kStickHeld = 0.5f;       // a stick past this counts as a held direction
constexpr float kTriggerHeld = 0.3f;     // a trigger past this is held
// Lower than kStickHeld, so a stick at 0.3 already turns a wheel although it holds no direction
// yet.
constexpr float kWheelDeadZone = 0.15f;  // a stick inside this lets go of the wheel

// The size is compared first, because the subtraction would wrap round for a string shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool boundTo(const InputBinding& b, const std::string& input) {
  return std::find(b.inputs.begin(), b.inputs.end(), input) != b.inputs.end();
}

// The controls the focus ring stops at: what a tap presses once (not the held pedals).
bool focusable(const GameObject& o) {
  // The first kind found decides: an object with a disabled Button is not focusable, even if it
  // also has an enabled Toggle.
  if (const auto* b = o.getComponent<Button>()) return b->enabled() && b->interactable;
  if (const auto* b = o.getComponent<SpriteButton>()) return b->enabled();
  if (const auto* t = o.getComponent<Toggle>()) return t->enabled() && t->interactable;
  if (const auto* s = o.getComponent<Slider>()) return s->enabled() && s->interactable;
  if (const auto* t = o.getComponent<TextInput>()) return t->enabled() && t->interactable;
  return false;
}

// A control of any kind, enabled or not: a panel is what holds controls, not one of them.
bool isControl(const GameObject& o) {
  return o.getComponent<Button>() || o.getComponent<SpriteButton>() || o.getComponent<Toggle>() ||
         o.getComponent<Slider>() || o.getComponent<TextInput>();
}

// How the help names an input: as the key or the pad's button is labelled.
std::string helpName(const std::string& input) {
  // An input with an empty name here is left out of the help, unless its binding brings a label of
  // its own. The stick's directions share one name, which help() then lists once.
  static const std::pair<const char*, const char*> kNames[] = {
      {"Return", "Enter"},
      {"Escape", "Esc"},
      {"Keypad Enter", ""},
      {"Left Shift", "Shift"},
      {"Right Shift", ""},
      {"Pad Right Trigger", "RT"},
      {"Pad Left Trigger", "LT"},
      {"Pad Right Shoulder", "RB"},
      {"Pad Left Shoulder", "LB"},
      {"Pad Left Stick X", "Left stick"},
      {"Pad Left Stick Left", "Left stick"},
      {"Pad Left Stick Right", "Left stick"},
      {"Pad Left Stick Up", "Left stick"},
      {"Pad Left Stick Down", "Left stick"},
      {"Pad Left Stick Press", "L3"},
      {"Pad Right Stick Press", "R3"},
  };
  for (const auto& [from, to] : kNames)
    if (input == from) return to;
  // An input not in the table keeps its own name, less the pad prefix: "Pad A" becomes "A" and
  // "Space" stays "Space".
  return input.compare(0, 4, "Pad ") == 0 ? input.substr(4) : input;
}

}  // namespace

bool PlayerInput::isPadInput(const std::string& input) {
  return input.compare(0, 4, "Pad ") == 0;
}

// A binding's own label stands for all its inputs of that device, so several keys can give the
// same text; help() drops the repeats.
std::string PlayerInput::helpLabel(const InputBinding& b, const std::string& input) {
  const std::string& own = isPadInput(input) ? b.padLabel : b.keysLabel;
  return own.empty() ? helpName(input) : own;
}

PlayerInput::PlayerInput(App& app, BindingTable table)
    : app_(app), table_(std::move(table)), ui_(UiInput::of(app)) {
  overlay_ = std::make_shared<InputOverlay>(*this);
  ui_.addOverlay(overlay_);
  // The callback captures this, so the destructor has to unsubscribe it. Without a rumble_
  // function the notice is ignored.
  vibrations_ = app_.notices().subscribe([this](const Notice& n) {
    if (n.type == "vibrate" && rumble_) rumble_();
  });
}

PlayerInput::~PlayerInput() {
  app_.notices().unsubscribe(vibrations_);
  // Looked up again instead of going through ui_, because the UiInput facility may already be gone
  // when this one is destroyed.
  if (UiInput* ui = app_.facility<UiInput>()) ui->removeOverlay(overlay_.get());
}

PlayerInput* PlayerInput::of(App& app) {
  return app.facility<PlayerInput>();
}

PlayerInput& PlayerInput::install(App& app, BindingTable table) {
  // A second install returns the existing instance and drops the table it was given.
  if (PlayerInput* p = of(app)) return *p;
  return app.addFacility(std::make_unique<PlayerInput>(app, std::move(table)));
}

void PlayerInput::tell(InputDone done) {
  if (observer_) observer_(done);
}

// ---------------------------------------------------------------- what a finger can reach

bool PlayerInput::onScreen(GameObject& o) {
  // While the help is shown nothing counts as on screen, so reachable and focusables come back
  // empty. help() relies on this when it clears helpShown_ for a while.
  return !helpShown_ && !ui_.sceneStarting() && ui_.whyNotReachable(o).empty();
}

bool PlayerInput::isPlayControl(const GameObject& o) const {
  const std::vector<std::string>& play = table_.playControls;
  return std::find(play.begin(), play.end(), o.name()) != play.end();
}

// Returns the position in the layout's node list of the topmost panel that holds a focusable
// control on screen, or -1 when there is none. Play controls are passed over, so the panel they
// sit on does not shut out the rest. With a page panel at node 3 and a dialog panel at node 20,
// each holding a button, the answer is 20.
int PlayerInput::topPanel() {
  if (topPanelHeld_) return topPanel_;
  UiInput::LayoutHold hold(ui_);
  const std::vector<UiNode>& nodes = ui_.layout().nodes();
  int top = -1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    GameObject* o = nodes[i].object;
    if (!o || !focusable(*o) || isPlayControl(*o) || !onScreen(*o)) continue;
    // Climbs to the nearest ancestor that is a target and not itself a control. Panels further out
    // are not considered for this control.
    for (int p = nodes[i].parent; p >= 0; p = nodes[p].parent) {
      const UiNode& n = nodes[static_cast<std::size_t>(p)];
      if (n.object && !isControl(*n.object) && UiLayout::isTarget(n)) {
        top = std::max(top, p);
        break;
      }
    }
  }
  return top;
}

bool PlayerInput::canReach(GameObject& o) {
  if (!onScreen(o)) return false;
  // Under the topmost panel that holds a control (a popup, a dialog), nothing takes a key, even
  // where the panel does not reach over it: the player answers what is on top. What a finger
  // presses on a label is the label's control, so the control's place counts.
  UiInput::LayoutHold hold(ui_);
  const UiLayout& layout = ui_.layout();
  const int top = topPanel();
  if (top < 0) return true;
  // Later nodes lie on top, so only a node after the panel passes: with the panel at 20, a button
  // at 22 can be reached and one at 5 cannot. An object without a node of its own is judged by its
  // nearest ancestor that has one.
  for (GameObject* p = &o; p; p = p->parent())
    if (const UiNode* n = layout.find(*p)) return n - layout.nodes().data() > top;
  return true;  // nobody laid it out: nothing draws over it
}

// Keeps one answer of topPanel for a run of canReach calls, which would otherwise scan all nodes
// for each candidate. Holds may nest: the outermost computes the value and the inner ones reuse
// it. The count goes up only after the computation, since topPanel returns the stored value as
// soon as the count is above zero.
PlayerInput::TopPanelHold::TopPanelHold(PlayerInput& in) : in_(in), hold_(in.ui_) {
  if (in_.topPanelHeld_ == 0) in_.topPanel_ = in_.topPanel();
  ++in_.topPanelHeld_;
}

// The body runs before hold_ is destroyed, so the stored node number is given up before the layout
// hold that it depends on.
PlayerInput::TopPanelHold::~TopPanelHold() {
  --in_.topPanelHeld_;
}

// The order of the names is the order of preference: a later name is tried only when no object of
// the earlier ones can be reached. Returns null when none can.
GameObject* PlayerInput::reachable(const std::vector<std::string>& names) {
  TopPanelHold hold(*this);
  const std::vector<UiNode>& nodes = ui_.layout().nodes();
  for (const std::string& name : names) {
    // Topmost first: of two objects of one name, the one on top is the one a finger meets.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      if (it->object && it->object->name() == name && canReach(*it->object)) return it->object;
    // Controls that nobody laid out are still reachable by name.
    if (GameObject* o = app_.world().find(name); o && !ui_.layout().find(*o) && canReach(*o)) return o;
  }
  return nullptr;
}

// Counts the inputs that hold one object, so two keys on the same pedal make one pointer down. The
// first key sets the count to 1 and the second to 2; letGo sends the pointer up when the last one
// leaves. Each successful hold needs its own letGo.
bool PlayerInput::hold(GameObject& o) {
  for (auto& [ref, count] : holders_)
    if (ref == o.ref()) {
      ++count;
      return true;
    }
  if (!ui_.pointerDown(o).done()) return false;
  holders_.emplace_back(o.ref(), 1);
  tell({InputDone::PointerDown, &o});
  return true;
}

void PlayerInput::letGo(GameObject& o) {
  for (auto it = holders_.begin(); it != holders_.end(); ++it) {
    if (it->first != o.ref()) continue;
    if (--it->second > 0) return;
    holders_.erase(it);
    // The control may have been released by other means in the meantime; then there is nothing to
    // lift and nothing to report.
    if (ui_.isHeld(o) && ui_.pointerUp(o).done()) tell({InputDone::PointerUp, &o});
    return;
  }
}

bool PlayerInput::steer(GameObject& o, float value) {
  if (!ui_.setSlider(o, value).done()) return false;
  InputDone done{InputDone::Slider, &o};
  done.value = value;
  tell(done);
  return true;
}

// ---------------------------------------------------------------- keys and pad

bool PlayerInput::act(const InputBinding& b, const std::string& input, float value, Active& active) {
  (void)input;
  // False means that this binding did not apply, and the caller goes on to the next one for the
  // same input. Several bindings can therefore share a key, told apart by their condition or by
  // which targets can be reached.
  if (b.when && !b.when(app_)) return false;
  // Points into table_.bindings, so the table must not change while an entry is in active_. The
  // target stays empty except for Hold and Steer, which is how inputDown knows what to keep.
  active = {&b, {}};
  switch (b.kind) {
    case InputActionKind::Hold: {
      GameObject* o = reachable(b.targets);
      if (!o || !hold(*o)) return false;
      active.target = o->ref();
      return true;
    }
    case InputActionKind::Press: {
      GameObject* o = reachable(b.targets);
      if (!o || !ui_.press(*o).done()) return false;
      tell({InputDone::Press, o});
      return true;
    }
    case InputActionKind::StepSlider: {
      GameObject* o = reachable(b.targets);
      Slider* s = o ? o->getComponent<Slider>() : nullptr;
      if (!s) return false;
      const float v = s->value();
      float to = v;
      // The stops must be in ascending order: each loop ends on the match nearest to the current
      // value. With stops 0, 0.5 and 1 and a value of 0, stepping up goes through 1 and then 0.5,
      // and settles on 0.5. The 1e-4 margin keeps a value that is only a rounding error away from
      // a stop from stepping onto that same stop.
      if (b.value < 0) {
        for (float stop : b.stops)
          if (stop < v - 1e-4f) to = stop;
      } else {
        for (auto it = b.stops.rbegin(); it != b.stops.rend(); ++it)
          if (*it > v + 1e-4f) to = *it;
      }
      // Still counts as handled, so no later binding takes the key at the end of the slider.
      if (to == v) return true;  // at the end already
      if (!ui_.setSlider(*o, to).done()) return false;
      InputDone done{InputDone::Slider, o};
      done.value = to;
      tell(done);
      return true;
    }
    case InputActionKind::Steer: {
      // As a finger would: down on the wheel, turned, and let go when the input is.
      GameObject* o = reachable(b.targets);
      if (!o || !hold(*o)) return false;
      steer(*o, value);
      active.target = o->ref();
      return true;
    }
    case InputActionKind::Confirm: {
      GameObject* f = focused();
      if (!f || !ui_.press(*f).done()) return false;
      tell({InputDone::Press, f});
      return true;
    }
    case InputActionKind::Help:
      helpShown_ = !helpShown_;
      return true;
    default:
      moveFocus(b.kind);
      return true;
  }
}

void PlayerInput::finish(const Active& a) {
  // The object may have been destroyed while the input was down; then there is nothing left to let
  // go of.
  GameObject* o = app_.world().get(a.target);
  if (!o) return;
  if (a.binding->kind == InputActionKind::Hold || a.binding->kind == InputActionKind::Steer) letGo(*o);
}

bool PlayerInput::typing() const {
  return ui_.focused() != nullptr;
}

void PlayerInput::inputDown(const std::string& input) {
  // Each inputDown needs its inputUp: an input left in held_ has its next press taken for a
  // repeat.
  if (!held_.insert(input).second) return;  // already held: a key's repeat
  ringShown_ = true;
  if (typing()) {
    // Read before the calls below, which can take the focus away, so that the report still names
    // the field.
    GameObject* field = ui_.focused();
    if (input == "Backspace") {
      if (ui_.eraseLastCharacter().done()) tell({InputDone::Erase, field});
      return;
    }
    // Enter confirms the entry as the screen's own button for it does; Esc leaves the field.
    if (input == "Return" || input == "Keypad Enter" || input == "Pad A") {
      if (ui_.submitText().done()) tell({InputDone::Submit, field});
      return;
    }
    if (input == "Escape" || input == "Pad B") {
      if (ui_.leaveText().done()) tell({InputDone::Leave, field});
      return;
    }
    if (!isPadInput(input)) return;  // the other keys type
    // A pad cannot type: its other inputs leave the field and do what they do outside it.
    if (ui_.leaveText().done()) tell({InputDone::Leave, field});
  }
  if (helpShown_ && (input == "Escape" || input == "Pad B")) {
    helpShown_ = false;
    return;
  }
  for (const InputBinding& b : table_.bindings) {
    if (!boundTo(b, input)) continue;
    Active a{};
    if (!act(b, input, b.value, a)) continue;
    // Presses, slider steps and focus moves are over at once, so only a binding that set a target
    // waits for inputUp.
    if (a.target) active_.emplace_back(input, a);
    return;
  }
}

void PlayerInput::inputUp(const std::string& input) {
  held_.erase(input);
  for (auto it = active_.begin(); it != active_.end(); ++it)
    if (it->first == input) {
      // Copied out first, because erasing destroys the entry that finish needs.
      Active a = it->second;
      active_.erase(it);
      finish(a);
      return;
    }
}

// Turns an analogue position into held and released inputs. Triggers are plain on or off. A stick
// acts in two ways at once: as up to two named directions that go through inputDown, and under its
// own name as the input of a Steer binding.
void PlayerInput::axis(const std::string& stick, float value) {
  auto set = [&](const std::string& name, bool on) {
    // Acts only when the state changes, since a stick reports many positions while it stays on the
    // same side.
    if (on && !isHeld(name)) inputDown(name);
    if (!on && isHeld(name)) inputUp(name);
  };
  if (endsWith(stick, "Trigger")) {
    set(stick, value > kTriggerHeld);
    return;
  }
  const std::string base = stick.substr(0, stick.size() - 2);  // "Pad Left Stick X" -> "Pad Left Stick"
  if (endsWith(stick, " X")) {
    set(base + " Left", value < -kStickHeld);
    set(base + " Right", value > kStickHeld);
  } else if (endsWith(stick, " Y")) {
    set(base + " Up", value < -kStickHeld);
    set(base + " Down", value > kStickHeld);
  }
  // A wheel follows the stick itself.
  auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& a) { return a.first == stick; });
  // Back near the centre, the wheel is let go as if a finger were lifted. A later push takes hold
  // of it again through the bindings.
  if (std::fabs(value) <= kWheelDeadZone) {
    if (it != active_.end()) {
      Active a = it->second;
      active_.erase(it);
      finish(a);
    }
    return;
  }
  if (it != active_.end()) {
    if (GameObject* o = app_.world().get(it->second.target)) steer(*o, value);
    return;
  }
  for (const InputBinding& b : table_.bindings) {
    // Only Steer bindings are tried here; other kinds bound to the stick's own name are never run
    // by it.
    if (b.kind != InputActionKind::Steer || !boundTo(b, stick)) continue;
    Active a{};
    if (act(b, stick, value, a)) {
      active_.emplace_back(stick, a);
      return;
    }
  }
}

// Lets go of the inputs whose names start with the prefix; an empty prefix matches them all and
// the mouse too. With pause set, it then presses the first control of onFocusLost that can be
// reached.
void PlayerInput::releaseAll(const std::string& prefix, bool pause) {
  // The names are gathered first, because inputUp erases from both containers. Both are needed: a
  // steering stick is only in active_, and a key that merely pressed something is only in held_. A
  // name gathered twice does no harm.
  std::vector<std::string> inputs;
  for (const auto& [input, a] : active_)
    if (input.compare(0, prefix.size(), prefix) == 0) inputs.push_back(input);
  for (const std::string& h : held_)
    if (h.compare(0, prefix.size(), prefix) == 0) inputs.push_back(h);
  for (const std::string& i : inputs) inputUp(i);
  if (prefix.empty() && mouseDown_) mouseUp(ui_.pointerPosition());
  if (!pause) return;
  if (GameObject* o = reachable(table_.onFocusLost); o && ui_.press(*o).done()) tell({InputDone::Press, o});
}

// ---------------------------------------------------------------- mouse and typing

void PlayerInput::mouseDown(Vec2 point) {
  ringShown_ = false;
  // The click that closes the help does nothing else. mouseDown_ stays false, so the mouseUp that
  // follows is ignored as well.
  if (helpShown_) {
    helpShown_ = false;
    return;
  }
  mouseDown_ = true;
  ui_.pointerDownAt(point);
  tell({InputDone::ScreenDown, nullptr, point});
}

void PlayerInput::mouseMove(Vec2 point) {
  ui_.pointerMoveTo(point);
  // Only a held pointer changes anything (it drags a slider or the wheel); hovering does not.
  if (mouseDown_) tell({InputDone::ScreenMove, nullptr, point});
}

void PlayerInput::mouseUp(Vec2 point) {
  if (!mouseDown_) return;
  mouseDown_ = false;
  ui_.pointerUpAt(point);
  tell({InputDone::ScreenUp, nullptr, point});
}

void PlayerInput::text(const std::string& utf8) {
  if (!typing() || utf8.empty()) return;
  GameObject* field = ui_.focused();
  if (!ui_.typeText(utf8).done()) return;
  InputDone done{InputDone::Type, field};
  done.text = utf8;
  tell(done);
}

// ---------------------------------------------------------------- the focus ring

std::vector<GameObject*> PlayerInput::focusables() {
  // The result is in layout order, which is also the order that FocusNext and FocusPrevious
  // follow.
  TopPanelHold hold(*this);
  std::vector<GameObject*> out;
  for (const UiNode& n : ui_.layout().nodes())
    if (n.object && focusable(*n.object) && !isPlayControl(*n.object) && canReach(*n.object))
      out.push_back(n.object);
  return out;
}

// Keeps the ring on its control while that can still be reached, and otherwise moves it to the
// first choice. The ring stays as it is under the help, where the list would come back empty and
// the place would be lost.
void PlayerInput::refreshFocus() {
  if (helpShown_) return;
  std::vector<GameObject*> now = focusables();
  // The order of focusFirst wins over the layout: its first name that is present is taken, and
  // only without any match the first control in the layout.
  auto firstChoice = [&]() -> GameObject* {
    for (const std::string& name : table_.focusFirst)
      for (GameObject* o : now)
        if (o->name() == name) return o;
    return now.empty() ? nullptr : now.front();
  };
  // A dialog that comes up brings its own first choice with it.
  bool newChoice = false;
  for (GameObject* o : now)
    if (std::find(lastFocusables_.begin(), lastFocusables_.end(), o->ref()) == lastFocusables_.end() &&
        std::find(table_.focusFirst.begin(), table_.focusFirst.end(), o->name()) != table_.focusFirst.end())
      newChoice = true;
  GameObject* current = app_.world().get(focus_);
  const bool stillThere = current && std::find(now.begin(), now.end(), current) != now.end();
  if (!stillThere || newChoice) {
    GameObject* f = firstChoice();
    focus_ = f ? f->ref() : ObjectRef();
  }
  // Kept as refs rather than pointers, so that objects destroyed before the next refresh are never
  // dereferenced.
  lastFocusables_.clear();
  for (GameObject* o : now) lastFocusables_.push_back(o->ref());
}

GameObject* PlayerInput::focused() {
  refreshFocus();
  return app_.world().get(focus_);
}

// Does not refresh, so it gives the target as last settled, or null if that object is gone.
GameObject* PlayerInput::ringTarget() const {
  return app_.world().get(focus_);
}

void PlayerInput::moveFocus(InputActionKind kind) {
  GameObject* current = focused();
  std::vector<GameObject*> all = focusables();
  if (all.empty()) return;
  if (!current) {
    focus_ = all.front()->ref();
    return;
  }
  // The focused object comes from this same list, so it is found. Under the help the ring is not
  // refreshed, but there the list is empty and the function has already returned.
  auto at = std::find(all.begin(), all.end(), current);
  const std::size_t i = static_cast<std::size_t>(at - all.begin());
  if (kind == InputActionKind::FocusNext) {
    focus_ = all[(i + 1) % all.size()]->ref();
    return;
  }
  if (kind == InputActionKind::FocusPrevious) {
    // The size is added before subtracting, because the index is unsigned: from the first of three
    // controls, (0 + 3 - 1) % 3 gives 2, the last one.
    focus_ = all[(i + all.size() - 1) % all.size()]->ref();
    return;
  }
  const UiLayout& layout = ui_.layout();
  auto centre = [&](GameObject* o) {
    const UiNode* n = layout.find(*o);
    return n ? layout.screenBox(*n).centre() : Vec2{};
  };
  const Vec2 from = centre(current);
  Vec2 dir{0, 0};
  // Screen y grows downwards, so up is negative.
  if (kind == InputActionKind::FocusUp) dir = {0, -1};
  if (kind == InputActionKind::FocusDown) dir = {0, 1};
  if (kind == InputActionKind::FocusLeft) dir = {-1, 0};
  if (kind == InputActionKind::FocusRight) dir = {1, 0};
  GameObject* best = nullptr;
  float bestScore = 0;
  for (GameObject* o : all) {
    if (o == current) continue;
    const Vec2 c = centre(o);
    const float along = (c.x - from.x) * dir.x + (c.y - from.y) * dir.y;
    const float across = std::fabs((c.x - from.x) * dir.y - (c.y - from.y) * dir.x);
    // Leaves out controls that are level with the current one or behind it. Directions do not
    // wrap: with nothing ahead, the focus stays.
    if (along <= 1) continue;
    // Sideways distance counts double, so a control straight ahead beats a nearer one off to the
    // side. Going right from (100, 100), a control at (200, 100) scores 100, while one at (160,
    // 140) scores 60 + 2 * 40 = 140.
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = o;
      bestScore = score;
    }
  }
  if (best) focus_ = best->ref();
}

// The refresh each frame lets the ring follow dialogs that open or close without any input.
void PlayerInput::endOfFrame() {
  refreshFocus();
  // A control held by a key that went away (its scene unloaded) is no longer held.
  std::erase_if(holders_, [](const auto& h) { return !h.first; });
}

// ---------------------------------------------------------------- help

std::vector<HelpLine> PlayerInput::help() {
  // What the screen takes under the help, as it will once the help is closed.
  const bool shown = helpShown_;
  // With the flag set, onScreen would refuse every control and most lines would drop out. It must
  // be put back before returning.
  helpShown_ = false;
  std::vector<HelpLine> lines;
  auto add = [&](const InputBinding& b) {
    const std::string what = b.shownAs ? b.shownAs(app_) : b.what;
    // Bindings with the same description share one line, so the keys and the pad buttons for one
    // action stand side by side.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const HelpLine& l) { return l.what == what; });
    if (it == lines.end()) {
      lines.push_back({"", "", what});
      it = lines.end() - 1;
    }
    for (const std::string& input : b.inputs) {
      std::string& into = isPadInput(input) ? it->pad : it->keys;
      const std::string label = helpLabel(b, input);
      // Skips a label that the line already has: with "A / B" there, "A" is found by its separator
      // and "B" as the ending.
      if (label.empty() || into == label || into.find(label + " /") != std::string::npos ||
          (into.size() > label.size() && into.compare(into.size() - label.size(), label.size(), label) == 0))
        continue;
      into += (into.empty() ? "" : " / ") + label;
    }
  };
  for (const InputBinding& b : table_.bindings) {
    // A binding without a description works but is not listed, and one whose condition fails is
    // left out for now.
    if (b.what.empty() || (b.when && !b.when(app_))) continue;
    switch (b.kind) {
      case InputActionKind::Hold:
      case InputActionKind::Press:
      case InputActionKind::StepSlider:
      case InputActionKind::Steer:
        if (reachable(b.targets)) add(b);
        break;
      case InputActionKind::Confirm:
        if (focused()) add(b);
        break;
      case InputActionKind::Help:
        add(b);
        break;
      default:  // the focus ring's keys, while it has somewhere to go
        if (!focusables().empty()) add(b);
    }
  }
  helpShown_ = shown;
  return lines;
}

}  // namespace mr
