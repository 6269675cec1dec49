#include "core/hud_pieces.h"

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

bool HudBehindDialogs::dialogUp() {
  bool any = false;
  for (const ObjectRef& d : dialogs)
    if (d && d->activeInHierarchy()) any = true;
  if (!any) return false;
  // The result dialogs wait, active, beside the screen until they slide in.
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
