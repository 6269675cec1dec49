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
  for (auto [c, h] : takers(o)) {
    if (!c->isActiveAndEnabled()) continue;  // switched off by an earlier handler
    c->world().guarded(*c, hook, [&] { f(*h); });
  }
}

}  // namespace

UiInput& UiInput::of(App& app) {
  if (UiInput* u = app.facility<UiInput>()) return *u;
  return app.addFacility(std::make_unique<UiInput>(app));
}

GameObject* UiInput::controlObject(const GameObject& object) const {
  for (GameObject* o = const_cast<GameObject*>(&object); o; o = o->parent())
    if (hasHandler(*o)) return o;
  return nullptr;
}

std::string UiInput::blocked(const GameObject& object) const {
  if (object.pendingDestroy()) return quoted(object) + " is being destroyed";
  if (!object.activeInHierarchy())
    return quoted(object) + (object.activeSelf() ? " is under an inactive parent" : " is not active");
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
  std::erase_if(held_, [](const ObjectRef& r) { return !r; });
}

bool UiInput::isHeld(const GameObject& object) const {
  GameObject* c = controlObject(object);
  return c && std::find(held_.begin(), held_.end(), c->ref()) != held_.end();
}

UiResult UiInput::pointerDown(GameObject& object) {
  if (std::string why = whyNotPressable(object); !why.empty()) return {why};
  prune();
  GameObject* c = controlObject(object);
  if (std::find(held_.begin(), held_.end(), c->ref()) != held_.end())
    return {"a finger is already down on " + quoted(*c)};
  if (!multiTouch_ && !held_.empty())
    return {"a finger is already down on " + quoted(*held_.front()) + " and multi-touch is off"};
  held_.push_back(c->ref());
  deliver(*c, "onPointerDown", [](PointerHandler& h) { h.onPointerDown(); });
  return {};
}

UiResult UiInput::pointerUp(GameObject& object) {
  prune();
  GameObject* c = controlObject(object);
  auto it = c ? std::find(held_.begin(), held_.end(), c->ref()) : held_.end();
  if (it == held_.end()) return {"no finger is down on " + quoted(object)};
  held_.erase(it);
  deliver(*c, "onPointerUp", [](PointerHandler& h) { h.onPointerUp(); });
  // Still pressable: the down and the up make a click.
  if (whyNotPressable(object).empty())
    deliver(*c, "onPointerClick", [](PointerHandler& h) { h.onPointerClick(); });
  return {};
}

UiResult UiInput::press(GameObject& object) {
  if (UiResult down = pointerDown(object); !down.done()) return down;
  return pointerUp(object);
}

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

UiResult UiInput::enterText(GameObject& object, const std::string& text) {
  TextInput* input = nullptr;
  if (std::string why = whyNotUsable(object, "text input", input); !why.empty()) return {why};
  Ref<TextInput> ref(input);
  object.world().guarded(*input, "onValueChanged", [&] { input->setText(text); });
  if (TextInput* still = ref.get()) object.world().guarded(*still, "onEndEdit", [&] { still->submit(); });
  return {};
}

}  // namespace mr
