/*
 * Turns presses, drags and typing into calls on the components of UI objects. A press, given by
 * object or by screen point, ends at a control, the nearest object at or above the target with a
 * PointerHandler, and a refusal comes back as a sentence giving the reason. held_ lists the
 * controls with a finger down, pointerHeld_ is the one pressed through a screen point, and
 * overlayHeld_ is the overlay that took the press instead; each down is to be followed by its up.
 * Component hooks run through World::guarded and may hide, disable or destroy things, so several
 * steps test again after them.
 */
#include "platform/ui/ui_input.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

std::string quoted(const GameObject& o) {
  return "\"" + o.name() + "\"";
}

bool hasHandler(const GameObject& o) {
  for (const auto& c : o.components())
    if (dynamic_cast<const PointerHandler*>(c.get())) return true;
  return false;
}

// The handlers of `o` that take the finger now.
std::vector<std::pair<Component*, PointerHandler*>> takers(const GameObject& o) {
  std::vector<std::pair<Component*, PointerHandler*>> out;
  for (const auto& c : o.components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
      if (c->isActiveAndEnabled() && h->acceptsPointer()) out.emplace_back(c.get(), h);
  return out;
}

template <class F>
void deliver(const GameObject& o, const char* hook, F f) {
  // The list is made before the first call, so a handler that an earlier one switches on does not
  // get this event.
  for (const auto& taker : takers(o)) {
    Component* c = taker.first;
    PointerHandler* h = taker.second;        // a plain variable: lambdas may not capture structured bindings
    if (!c->isActiveAndEnabled()) continue;  // switched off by an earlier handler
    c->world().guarded(*c, hook, [&] { f(*h); });
  }
}

}  // namespace

// The scenes go before the app's facilities, so the subscription never outlives this.
UiInput::UiInput(App& app) : app_(app) {
  // While this is set, pointerDownAt turns away presses that no overlay takes; pointerDown, which
  // is given an object, does not look at it.
  app_.scenes().onLoaded([this](const SceneEntry&) { sceneStarting_ = true; });
}

// Made on first use; later calls for the same app return the same object, so overlays and held
// fingers are shared by all callers.
UiInput& UiInput::of(App& app) {
  if (UiInput* u = app.facility<UiInput>()) return *u;
  return app.addFacility(std::make_unique<UiInput>(app));
}

// Disabled handlers count too: a disabled button inside a pressable panel is itself the control,
// so the press is refused and does not fall through to the panel.
GameObject* UiInput::controlObject(const GameObject& object) const {
  for (GameObject* o = const_cast<GameObject*>(&object); o; o = o->parent())
    if (hasHandler(*o)) return o;
  return nullptr;
}

std::string UiInput::blocked(const GameObject& object) const {
  if (object.pendingDestroy()) return quoted(object) + " is being destroyed";
  if (!object.activeInHierarchy())
    return quoted(object) + (object.activeSelf() ? " is under an inactive parent" : " is not active");
  // The whole chain of parents is walked because a zero scale or a switched-off canvas hides
  // everything below it; the message names the parent responsible.
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (isCollapsed(*o))
      return quoted(object) + " is collapsed (scale 0" +
             (o == &object ? std::string() : " on " + quoted(*o)) + ")";
    if (const Canvas* c = o->getComponent<Canvas>(); c && !c->enabled())
      return quoted(object) + " is on the canvas of " + quoted(*o) + ", which is switched off";
  }
  return {};
}

std::string UiInput::whyNotPressable(const GameObject& object) const {
  if (std::string b = blocked(object); !b.empty()) return b;
  GameObject* c = controlObject(object);
  if (!c) return quoted(object) + " has no button or other control";
  // One handler that accepts the pointer is enough; the control counts as disabled only when none
  // does.
  if (takers(*c).empty()) {
    std::string names;
    for (const auto& comp : c->components())
      if (dynamic_cast<const PointerHandler*>(comp.get()))
        names += (names.empty() ? "" : ", ") + comp->typeName();
    return "the control of " + quoted(*c) + " (" + names + ") is disabled";
  }
  return {};
}

void UiInput::prune() {
  // A control destroyed under the finger leaves an empty reference behind, which would otherwise
  // block later presses while multi-touch is off.
  std::erase_if(held_, [](const ObjectRef& r) { return !r; });
}

bool UiInput::isHeld(const GameObject& object) const {
  GameObject* c = controlObject(object);
  return c && std::find(held_.begin(), held_.end(), c->ref()) != held_.end();
}

const UiLayout& UiInput::layout() {
  // Rebuilt on every call unless a hold is in force, so a UiNode pointer from an earlier call must
  // not be used after another one. Code that holds a node reads layout_ directly instead.
  if (layoutHolds_ == 0)
    layout_.build(app_.world(), app_.device().screenWidth(), app_.device().screenHeight());
  return layout_;
}

void UiInput::removeOverlay(const ScreenOverlay* overlay) {
  std::erase_if(overlays_, [&](const auto& o) { return o.get() == overlay; });
  // overlayHeld_ is a plain pointer; left set, it would make pointerUpAt call an overlay that is
  // no longer in the list.
  if (overlayHeld_ == overlay) overlayHeld_ = nullptr;
}

std::string UiInput::overlayAt(Vec2 screenPoint) {
  const UiLayout& l = layout();
  // Overlays added later lie on top, so they are asked first.
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if (std::string what = (*it)->covers(screenPoint, l); !what.empty()) return what;
  return {};
}

std::string UiInput::coveredOrOffScreen(const GameObject& object, GameObject& control) {
  const UiLayout& l = layout();
  const UiNode* node = l.find(object);
  // The object itself is aimed at first, so a label on a wide button is tested where the label is;
  // the control stands in when the object has no placed node.
  if (!node || !node->placed) node = l.find(control);
  if (!node || !node->placed) return {};  // nobody placed it: nothing to test against
  Vec2 at;
  if (!l.tapPoint(*node, at)) return quoted(object) + " is off the screen";
  if (std::string what = overlayAt(at); !what.empty()) return quoted(object) + " is covered by " + what;
  GameObject* top = l.hit(at);
  // A plain picture on top has no control, so it covers this one too. Another part of the same
  // control does not, and neither does an empty hit.
  if (top && controlObject(*top) != &control) return quoted(object) + " is covered by " + quoted(*top);
  return {};
}

std::string UiInput::whyNotReachable(GameObject& object) {
  if (std::string why = whyNotPressable(object); !why.empty()) return why;
  return coveredOrOffScreen(object, *controlObject(object));
}

UiResult UiInput::pointerDown(GameObject& object) {
  if (std::string why = whyNotPressable(object); !why.empty()) return {why};
  prune();
  GameObject* c = controlObject(object);
  if (std::string why = coveredOrOffScreen(object, *c); !why.empty()) return {why};
  // A press on anything without a TextInput takes the focus away from the field that had it.
  focused_ = c->getComponent<TextInput>() ? c->ref() : ObjectRef();
  if (std::find(held_.begin(), held_.end(), c->ref()) != held_.end())
    return {"a finger is already down on " + quoted(*c)};
  if (!multiTouch_ && !held_.empty())
    return {"a finger is already down on " + quoted(*held_.front()) + " and multi-touch is off"};
  // Recorded before the hooks run, so isHeld() is already true inside onPointerDown.
  held_.push_back(c->ref());
  deliver(*c, "onPointerDown", [](PointerHandler& h) { h.onPointerDown(); });
  return {};
}

UiResult UiInput::pointerUp(GameObject& object) {
  prune();
  GameObject* c = controlObject(object);
  auto it = c ? std::find(held_.begin(), held_.end(), c->ref()) : held_.end();
  if (it == held_.end()) return {"no finger is down on " + quoted(object)};
  // Taken out before the hooks, so a handler that asks isHeld() finds the finger up.
  held_.erase(it);
  deliver(*c, "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
  // Still pressable: the down and the up make a click.
  if (whyNotPressable(object).empty())
    deliver(*c, "onPointerClick", [](PointerHandler& h) { h.onPointerClick(); });
  return {};
}

UiResult UiInput::press(GameObject& object) {
  // Covering is tested on the way down only: if onPointerDown opens a dialog over the button, the
  // click still follows as long as the button stays pressable.
  if (UiResult down = pointerDown(object); !down.done()) return down;
  return pointerUp(object);
}

UiResult UiInput::pointerDownAt(Vec2 screenPoint) {
  pointer_ = screenPoint;
  overlayHeld_ = nullptr;
  pointerHeld_ = {};
  // Overlays are asked before the loading test, so they can be pressed while a scene starts. One
  // that covers the point takes the whole press, and nothing below it hears of it.
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if (!(*it)->covers(screenPoint, layout()).empty()) {
      overlayHeld_ = it->get();
      return {};
    }
  // The controller whose start() lays the new screen out has not run: a press now would act on
  // a half-made screen that nobody has seen (an instruction panel's OK closing the panel that
  // start() then sets up).
  if (sceneStarting_) return {"the screen is still loading"};
  GameObject* top = layout().hit(screenPoint);
  if (!top) focused_ = {};
  if (!top)
    return {"nothing to press at (" + std::to_string(static_cast<int>(screenPoint.x)) + ", " +
            std::to_string(static_cast<int>(screenPoint.y)) + ")"};
  GameObject* c = controlObject(*top);
  if (!c) {
    focused_ = {};
    return {quoted(*top) + " has no button or other control"};
  }
  if (UiResult down = pointerDown(*c); !down.done()) return down;
  pointerHeld_ = c->ref();
  // A slider jumps to the touched point at once, without waiting for a move; other controls are
  // left as they are.
  dragSlider(*c, screenPoint);
  return {};
}

UiResult UiInput::pointerUpAt(Vec2 screenPoint) {
  pointer_ = screenPoint;
  if (ScreenOverlay* o = overlayHeld_) {
    // Cleared before the click, so the overlay may remove itself in its handler. A release outside
    // the overlay ends the press without a click.
    overlayHeld_ = nullptr;
    if (!o->covers(screenPoint, layout()).empty()) o->click(screenPoint, layout_);
    return {};
  }
  GameObject* held = app_.world().get(pointerHeld_);
  pointerHeld_ = {};
  if (!held) return {"the pointer is not down on anything"};
  // The final value is set before onPointerUp, so a handler reading the slider there sees where it
  // was let go.
  dragSlider(*held, screenPoint);
  GameObject* top = layout().hit(screenPoint);
  // Controls are compared, not the objects hit: going down on a button's label and up on its icon
  // is still a click.
  if (top && controlObject(*top) == held) return pointerUp(*held);
  // Let go somewhere else: the finger is up, but that is no click.
  prune();
  std::erase(held_, held->ref());
  deliver(*held, "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
  return {};
}

void UiInput::pointerMoveTo(Vec2 screenPoint) {
  pointer_ = screenPoint;
  if (GameObject* held = app_.world().get(pointerHeld_)) dragSlider(*held, screenPoint);
  // overlayAt() has just called layout(), so layout_ is current here and need not be built a
  // second time.
  GameObject* top = overlayAt(screenPoint).empty() ? layout_.hit(screenPoint) : nullptr;
  GameObject* c = top ? controlObject(*top) : nullptr;
  hovered_ = c ? c->ref() : ObjectRef();
}

GameObject* UiInput::hovered() const {
  return app_.world().get(hovered_);
}

GameObject* UiInput::focused() const {
  GameObject* o = app_.world().get(focused_);
  // The reference is kept while the object is inactive, so a field that is hidden and shown again
  // has the focus back unless something cleared it.
  return o && o->activeInHierarchy() ? o : nullptr;
}

void UiInput::dragSlider(GameObject& control, Vec2 screenPoint) {
  Slider* s = control.getComponent<Slider>();
  if (!s || !s->enabled() || !s->interactable) return;
  const UiNode* node = layout().find(control);
  // A positive width is enough for both divisions below: the height is used only when it is
  // greater than the width.
  if (!node || node->rect.width() <= 0) return;
  const Vec2 local = node->toCanvas.inverse().apply(layout_.screenToCanvas(screenPoint));
  // An upright slider (a lever) runs from its minimum at the top to its maximum at the bottom.
  const Box& r = node->rect;
  // For a lever 40 wide and 200 high with r.y1 = 100, a finger at local.y = 50 gives f = 50 / 200
  // = 0.25, and a range of 0 to 8 then yields 2. Points beyond either end are held to that end.
  const float f = r.height() > r.width() ? std::clamp((r.y1 - local.y) / r.height(), 0.0f, 1.0f)
                                         : std::clamp((local.x - r.x0) / r.width(), 0.0f, 1.0f);
  const float value = s->minValue + f * (s->maxValue - s->minValue);
  control.world().guarded(*s, "onValueChanged", [&] { s->setValue(value); });
}

namespace {
// The text without its last character (a character is a code point).
std::string withoutLast(const std::string& text) {
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the character:
  // "aé" is three bytes long and is cut at 1. Empty text stays empty.
  std::size_t i = text.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
  }
  return text.substr(0, i);
}
}  // namespace

UiResult UiInput::typeText(const std::string& utf8) {
  GameObject* o = focused();
  TextInput* input = o ? o->getComponent<TextInput>() : nullptr;
  if (!input || !input->enabled() || !input->interactable) return {"no text input has the focus"};
  // Text goes in at the end, as there is no cursor position, and the editing is not ended by it.
  o->world().guarded(*input, "onValueChanged", [&] { input->setText(input->text() + utf8); });
  return {};
}

UiResult UiInput::eraseLastCharacter() {
  GameObject* o = focused();
  TextInput* input = o ? o->getComponent<TextInput>() : nullptr;
  if (!input || !input->enabled() || !input->interactable) return {"no text input has the focus"};
  o->world().guarded(*input, "onValueChanged", [&] { input->setText(withoutLast(input->text())); });
  return {};
}

UiResult UiInput::submitText() {
  GameObject* o = focused();
  TextInput* input = o ? o->getComponent<TextInput>() : nullptr;
  if (!input || !input->enabled() || !input->interactable) return {"no text input has the focus"};
  // Read before the hooks, which may destroy the field. Without an onSubmit action the field loses
  // the focus below; with one it can keep it for the next entry.
  const bool acts = !input->onSubmit.empty();
  Ref<TextInput> ref(input);
  World& world = o->world();
  world.guarded(*input, "onEndEdit", [&] { input->submit(); });
  // The field is looked up again because onEndEdit may have destroyed it; the world was fetched
  // beforehand for the same reason.
  if (TextInput* still = ref.get()) world.guarded(*still, "onSubmit", [&] { still->confirm(); });
  // A confirmation that moved on (the field gone, hidden, or its screen being replaced) ends the
  // typing.
  if (!acts || !focused() || app_.scenes().loadPending()) focused_ = {};
  return {};
}

UiResult UiInput::leaveText() {
  GameObject* o = focused();
  TextInput* input = o ? o->getComponent<TextInput>() : nullptr;
  if (!input || !input->enabled() || !input->interactable) return {"no text input has the focus"};
  // Ends the edit without confirm(), so leaving a field does not count as submitting it.
  o->world().guarded(*input, "onEndEdit", [&] { input->submit(); });
  focused_ = {};
  return {};
}

// Unlike whyNotPressable, this wants the component on the object itself, not on a parent, and does
// not ask whether it is covered or off the screen. `control` may be used only when the returned
// text is empty.
template <class T>
std::string UiInput::whyNotUsable(const GameObject& object, const char* what, T*& control) const {
  if (std::string b = blocked(object); !b.empty()) return b;
  control = object.getComponent<T>();
  if (!control) return quoted(object) + " has no " + what;
  if (!control->enabled()) return "the " + std::string(what) + " of " + quoted(object) + " is disabled";
  if (!control->interactable)
    return "the " + std::string(what) + " of " + quoted(object) + " is not interactable";
  return {};
}

UiResult UiInput::setSlider(GameObject& object, float value) {
  Slider* s = nullptr;
  if (std::string why = whyNotUsable(object, "slider", s); !why.empty()) return {why};
  World& world = object.world();
  world.guarded(*s, "onValueChanged", [&] { s->setValue(value); });
  return {};
}

UiResult UiInput::setToggle(GameObject& object, bool on) {
  Toggle* t = nullptr;
  if (std::string why = whyNotUsable(object, "toggle", t); !why.empty()) return {why};
  object.world().guarded(*t, "onValueChanged", [&] { t->setIsOn(on); });
  return {};
}

// Replaces the whole text and ends the edit in one go, without moving the focus or calling
// confirm().
UiResult UiInput::enterText(GameObject& object, const std::string& text) {
  TextInput* input = nullptr;
  if (std::string why = whyNotUsable(object, "text input", input); !why.empty()) return {why};
  // setText() may run a handler that destroys the field, so it is reached through the reference
  // afterwards.
  Ref<TextInput> ref(input);
  object.world().guarded(*input, "onValueChanged", [&] { input->setText(text); });
  if (TextInput* still = ref.get()) object.world().guarded(*still, "onEndEdit", [&] { still->submit(); });
  return {};
}

}  // namespace mr
