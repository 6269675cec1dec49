#include "core/hud_pieces.h"

#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/controls.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"

namespace mr {

void DrawnWhile::update() {
  const int shown = when && when->activeInHierarchy() ? 1 : 0;
  if (shown == shown_) return;
  shown_ = shown;
  setDrawn(object(), shown == 1);
}

void DrawnWhile::describe(TypeBuilder<DrawnWhile>& t) {
  t.field("when", &DrawnWhile::when);
}

namespace {

enum class Place { Away, Maybe, Here };

// The result dialogs wait, active, beside the screen until they slide in. The dialogs sit in the
// middle of their canvas, so the slide alone says where one is: its middle still on the canvas
// (here), a whole canvas away (away), or in between, where the layout (which costs far more than
// a frame of the game) decides.
Place placeOf(const GameObject& dialog) {
  float perUnit = 1;
  Vec2 reference{1280, 720};
  for (const GameObject* o = &dialog; o; o = o->parent())
    if (const Canvas* c = o->getComponent<Canvas>()) {
      perUnit = c->pixelsPerUnit;
      reference = c->referenceResolution;
    }
  const float x = std::fabs(dialog.localPosition().x * perUnit);
  const float y = std::fabs(dialog.localPosition().y * perUnit);
  if (x < reference.x / 2 && y < reference.y / 2) return Place::Here;
  if (x < reference.x && y < reference.y) return Place::Maybe;
  return Place::Away;
}

}  // namespace

bool HudBehindDialogs::dialogUp() {
  bool maybe = false;
  for (const ObjectRef& d : dialogs) {
    if (!d || !d->activeInHierarchy() || isCollapsed(*d)) continue;
    const Place p = placeOf(*d);
    if (p == Place::Here) return true;
    maybe = maybe || p == Place::Maybe;
  }
  if (!maybe) return false;
  const UiLayout& layout = UiInput::of(app()).layout();
  const Box screen{0, 0, static_cast<float>(layout.screenWidth()), static_cast<float>(layout.screenHeight())};
  for (const ObjectRef& d : dialogs) {
    if (!d || !d->activeInHierarchy()) continue;
    const UiNode* node = layout.find(*d);
    if (node && !layout.screenBox(*node).intersect(screen).empty()) return true;
  }
  return false;
}

void HudBehindDialogs::awake() {
  world().addListener(this);
  listening_ = true;
}

void HudBehindDialogs::onDestroy() {
  if (listening_) world().removeListener(this);
  listening_ = false;
}

void HudBehindDialogs::onActiveChanged(GameObject& object, bool) {
  for (const ObjectRef& d : dialogs)
    if (d.get() == &object) return refresh();
}

void HudBehindDialogs::update() {
  refresh();
}

void HudBehindDialogs::refresh() {
  const int away = dialogUp() ? 1 : 0;
  if (away == away_) return;
  away_ = away;
  for (const ObjectRef& h : hud)
    if (h)
      if (Canvas* c = h->getComponent<Canvas>()) c->setEnabled(away == 0);
}

void HudBehindDialogs::describe(TypeBuilder<HudBehindDialogs>& t) {
  t.field("dialogs", &HudBehindDialogs::dialogs).field("hud", &HudBehindDialogs::hud);
}

void registerHudPieceTypes(TypeRegistry& registry) {
  registry.add<DrawnWhile>("DrawnWhile");
  registry.add<HudBehindDialogs>("HudBehindDialogs");
}

}  // namespace mr
