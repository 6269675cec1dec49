#include "frontend/selection_scene.h"

#include <string>

#include "core/game_manager.h"
#include "frontend/screen_helpers.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"

namespace mr {

namespace {
constexpr const char* kOwner = "SelectionScene";
constexpr int kCards = 8;
constexpr float kCardSpacing = 8;  // card k is centred with the strip at x = -8 (k - 1)
}  // namespace

void SelectionScene::show(const ObjectRef& o, const char* field, bool shown) {
  requireField(o, kOwner, field).setActive(shown);
}

void SelectionScene::start() {
  pNum = 1;
  check1 = false;
  check2 = false;
  Tweens& tweens = Tweens::of(app());
  tweens.moveTo(requireObject(world(), "Item"), Axes::X, 0).time(1.0).world().start();
  tweens.moveTo(requireObject(world(), "Item1"), Axes::X, 0).time(2.0).world().start();
  for (int k = 2; k <= 8; ++k)
    if (!frontend::levelLocked(app(), k))
      requireEntry(locked, static_cast<std::size_t>(k - 2), kOwner, "locked").setActive(false);
}

// Starts or stops the sprite animations of "animation" + k for k from `from` to `to`.
void SelectionScene::animate(int from, int to, bool playing) {
  for (int k = from; k <= to; ++k) {
    const std::string name = "animation" + std::to_string(k);
    GameObject& o = requireObject(world(), name);
    const std::string owner = std::string(kOwner) + ":";
    auto* animator =
        &requireComponent<SpriteAnimator>(o, "SpriteAnimator", {.field = owner, .verb = "carries no"});
    if (playing)
      animator->play();
    else
      animator->stop();
  }
}

// Scrolls the strip so that card `pNum` is centred. The place follows from the card rather than
// from where the strip stands, so a press during the slide-in still lands on a card.
void SelectionScene::scroll(void (SelectionScene::*completion)()) {
  GameObject& strip = requireObject(world(), "Item");
  Tweens::of(app())
      .moveTo(strip, Vec3{-kCardSpacing * static_cast<float>(pNum - 1), 0, 0}, Axes::XY)
      .time(2.0)
      .easing(ease::kLinear)
      .world()
      .onComplete(completion, object())
      .start();
}

void SelectionScene::nextB() {
  if (check1 || pNum >= kCards) return;
  check1 = true;
  show(play, "play", false);
  show(backlev, "backlev", false);
  ++pNum;
  scroll(&SelectionScene::finals);
  show(next, "next", false);
  show(back, "back", false);
  animate(1, 8, true);
}

void SelectionScene::finals() {
  if (pNum >= kCards) {
    // The last card: no further forward scroll (check1 stays set, the next arrow hidden).
    animate(8, 8, false);
    show(back, "back", true);
    show(play, "play", true);
    show(backlev, "backlev", true);
    return;
  }
  animate(2, 8, false);
  show(next, "next", true);
  show(back, "back", true);
  show(play, "play", true);
  show(backlev, "backlev", true);
  check1 = false;
  check2 = false;
}

void SelectionScene::backb() {
  // The first card has nothing before it, whether or not the scene shows the back arrow there.
  if (check2 || pNum <= 1) return;
  check1 = true;
  check2 = true;
  show(play, "play", false);
  show(backlev, "backlev", false);
  --pNum;
  show(next, "next", false);
  show(back, "back", false);
  scroll(&SelectionScene::final);
  animate(1, 8, true);
}

void SelectionScene::final() {
  animate(2, 8, false);
  show(back, "back", true);
  show(next, "next", true);
  show(play, "play", true);
  show(backlev, "backlev", true);
  check1 = false;
  check2 = false;
  if (pNum <= 1) {
    show(back, "back", false);
    animate(1, 1, false);
    app().log().info("Stop");
  }
}

void SelectionScene::finalss() {
  animate(1, 1, false);
  show(next, "next", true);
  show(play, "play", true);
  show(backlev, "backlev", true);
}

void SelectionScene::finalsss() {
  if (GameManager::Instance().i_CurrentLevel != 8) show(next, "next", true);
  show(back, "back", true);
  show(play, "play", true);
  show(backlev, "backlev", true);
}

void SelectionScene::LoadNextlevel() {
  // One load per screen: presses after the first do nothing.
  if (loadStarted_ || frontend::levelLocked(app(), pNum)) return;
  loadStarted_ = true;
  GameManager::Instance().i_CurrentLevel = pNum;
  show(loading, "loading", true);
  app().scenes().loadAsync(2);
  show(play, "play", false);
  show(backlev, "backlev", false);
  show(next, "next", false);
  show(back, "back", false);
}

void SelectionScene::backlevel() {
  app().scenes().load(0);
}

void SelectionScene::describe(TypeBuilder<SelectionScene>& t) {
  t.field("locked", &SelectionScene::locked)
      .field("loading", &SelectionScene::loading)
      .field("back", &SelectionScene::back)
      .field("next", &SelectionScene::next)
      .field("play", &SelectionScene::play)
      .field("backlev", &SelectionScene::backlev)
      .method("nextB", &SelectionScene::nextB)
      .method("backb", &SelectionScene::backb)
      .method("LoadNextlevel", &SelectionScene::LoadNextlevel)
      .method("backlevel", &SelectionScene::backlevel)
      .method("finals", &SelectionScene::finals)
      .method("final", &SelectionScene::final)
      .method("finalss", &SelectionScene::finalss)
      .method("finalsss", &SelectionScene::finalsss);
}

void registerSelectionSceneTypes(TypeRegistry& registry) {
  registry.add<SelectionScene>("SelectionScene");
}

}  // namespace mr
