/*
 * Runs the two level-selection screens: each opens at the current level, steps through its cards,
 * and loads the gameplay scene for an unlocked one. In both, i is the zero-based shown card and i
 * + 1 its level; a is non-zero once the row has moved forward, and back1 does nothing to the cards
 * before that. A press on a card or on Play stores the level in levelselect and sets
 * loadingStarted_, which refuses further starts. The choice reaches GameManager only just before
 * the load, from LoadingDelay on the ten-card screen and from wait on the fifteen-card one.
 */
#include "frontend/level_selection.h"

#include <string>

#include "core/game_manager.h"
#include "core/level_table.h"
#include "frontend/screen_helpers.h"
#include "platform/audio/audio.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/store/store.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "services/analytics_events.h"
#include "services/mob_ads_network.h"

namespace mr {

namespace {

// The first two name the owning component in calls to requireField and requireEntry, and equal the
// names the types are registered under. The third is a scene to load, which differs from kFifteen
// in more than its capitals.
constexpr const char* kTen = "levelselection1";
constexpr const char* kFifteen = "levelselection";
constexpr const char* kBonusScreen = "LevelSelection15";  // the fifteen-card screen, by scene name

}  // namespace

namespace {

// A card shows its level's best time once the level has been won: on its badge ("BestTime", a
// child kept hidden until then), or under its title on a card without one.
void showBestTime(App& app, GameObject& card, int level) {
  // The stored key is the sign that the level was won; without it the card stays as the scene made
  // it.
  const std::string key = levels::bestTimeKey(level);
  if (!app.store().hasKey(key)) return;
  const std::string best = "Best " + levels::formatTime(app.store().getFloat(key));
  // A badge takes precedence: once one is found, the card's own label is left alone, even if the
  // badge carries no text label.
  if (GameObject* badge = card.findChild("BestTime")) {
    if (auto* text = badge->getComponent<TextLabel>()) text->text = best;
    badge->setActive(true);
    return;
  }
  // The whole label is rewritten, so the title is built again here: level 3 reads "Level 3" with
  // its best time on the line below.
  if (auto* label = card.getComponent<TextLabel>())
    label->text = "Level " + std::to_string(level) + "\n" + best;
}

// Play starts the card on screen. Under a locked card it is greyed and deaf to the pointer and the
// keys (the focus ring passes it by), with its padlock ("PlayLock", a child kept hidden otherwise)
// over its arrow, so that a player sees before pressing that this level will not start.
void showPlayFor(App& app, GameObject& play, int level) {
  // Both states are set each time, since the same button serves every card: stepping from a locked
  // card to an open one must enable it again and hide the padlock.
  const bool locked = frontend::levelLocked(app, level);
  setButtonEnabled(play, !locked);
  if (GameObject* lock = play.findChild("PlayLock")) lock->setActive(locked);
}

}  // namespace

// ================================================================ levelselection1

void levelselection1::start() {
  // The audio system belongs to the app, not to this screen, so a pause that was set before the
  // screen opened is lifted here.
  AudioSystem::of(app()).setPaused(false);

  const int n = GameManager::Instance().i_CurrentLevel;
  // With n = 5, i becomes 4, cards 0 to 3 are hidden and card 4 is shown. Raising a from zero lets
  // back1 work at once, although the player has not pressed next yet. At level 10 there is no
  // further card, so next goes.
  if (n >= 2 && n <= 10) {
    i = n - 1;
    for (int k = 0; k <= n - 2; ++k) showCard(static_cast<std::size_t>(k), false);
    showCard(static_cast<std::size_t>(n - 1), true);
    ++a;
    if (n == 10) requireField(next, kTen, "next").setActive(false);
  } else if (n > levels::kStoryCount && n <= levels::kCount) {
    // A bonus level: its card is on the fifteen-card screen, which opens at it.
    i = n - 1;
    // The steps after these branches still run once the load has been asked for, with i at the
    // bonus level.
    requireField(next, kTen, "next").setActive(false);
    requireField(back, kTen, "back").setActive(false);
    ++a;
    app().scenes().load(kBonusScreen);
  } else {
    // Level 1, or a number outside the table, opens at the first card. No card is switched here,
    // so the scene itself must have the first one shown and the others hidden.
    requireField(back, kTen, "back").setActive(false);
    i = 0;
    a = 0;
  }

  // Overlays are only ever switched off here, so the scene must start with them on. Level 1 has
  // none, which is why level k uses entry k - 2: level 2 is entry 0 and level 10 is entry 8.
  for (int k = 2; k <= 10; ++k)
    if (!frontend::levelLocked(app(), k))
      requireEntry(locked, static_cast<std::size_t>(k - 2), kTen, "locked").setActive(false);
  // An empty entry is skipped here, whereas showCard requires the entry it is given.
  for (std::size_t k = 0; k < levels.size(); ++k)
    if (GameObject* card = levels[k].get()) showBestTime(app(), *card, static_cast<int>(k) + 1);
  showPlay();
}

void levelselection1::showPlay() {
  showPlayFor(app(), requireField(play1, kTen, "play1"), i + 1);
}

void levelselection1::bonus() {
  // Once a level is loading, LoadingDelay will write its own choice and load its scene, so a
  // change of screen is refused.
  if (loadingStarted_) return;
  ButtonClick();
  // The fifteen-card screen takes its opening card from the current level, so the number must be
  // set before the load.
  GameManager::Instance().i_CurrentLevel = levels::kStoryCount + 1;
  app().scenes().load(kBonusScreen);
}

void levelselection1::showCard(std::size_t index, bool shown) {
  requireEntry(levels, index, kTen, "levels").setActive(shown);
}

void levelselection1::ButtonClick() {
  frontend::playCue(SoundsLocation::ButtonSound);
}

void levelselection1::select(int pNum) {
  // The lock is tested here as well as shown by the overlay, so a press that reaches a locked card
  // still starts nothing.
  if (loadingStarted_ || frontend::levelLocked(app(), pNum)) return;
  ButtonClick();
  // Kept aside for now: GameManager goes on holding the old level until the loading sequence ends.
  levelselect = pNum;
  collapse(requireField(bg, kTen, "bg"));
  startLoading();
}

void levelselection1::Play() {
  // Play starts the card on screen; a locked one is refused as its own press would be.
  const int shown = i + 1;
  if (loadingStarted_ || frontend::levelLocked(app(), shown)) return;
  levelselect = shown;
  ButtonClick();
  const int current = GameManager::Instance().i_CurrentLevel;
  app().log().info(std::to_string(current));
  collapse(requireField(play1, kTen, "play1"));
  collapse(requireField(next, kTen, "next"));
  collapse(requireField(back, kTen, "back"));
  collapse(requireField(bg, kTen, "bg"));
  startLoading();
  AnalyticsTessel::EventReport(analyticsScenes::LevelsSelection, analyticsGameEvents::LevelsSelected,
                               "Selected Level = " + std::to_string(current));
}

void levelselection1::startLoading() {
  // One loading sequence per screen: a second tap on a card or on play while it runs does nothing.
  loadingStarted_ = true;
  requireField(loading, kTen, "loading").setActive(true);
  const bool online = app().device().reachability() != Reachability::None;
  // Exactly one of the two captions shows. Reachability is read once, so a connection lost or
  // gained during the wait does not swap them.
  requireField(LoadingAdText, kTen, "LoadingAdText").setActive(online);
  requireField(LoadingText, kTen, "LoadingText").setActive(!online);
  startSequence(LoadingDelay());
}

// Two waits of two seconds make up the loading time. Without an advert manager the middle step is
// skipped, but the total stays four seconds.
Sequence levelselection1::LoadingDelay() {
  co_await seconds(2);
  // The advert, when one is loaded, covers the loading screen; the wait does not stop for it.
  if (MobAdsNetwork* ads = MobAdsNetwork::instance().get()) {
    ads->ShowInterstitial();
    AnalyticsTessel::EventReportAds(analyticsScenes::LevelsSelection, analyticsAdsEvents::Interstitial,
                                    "Loading");
  }
  co_await seconds(2);
  // Written before the load, because this number is how the gameplay scene learns which level was
  // chosen.
  GameManager::Instance().i_CurrentLevel = levelselect;
  app().scenes().load(2);
}

void levelselection1::next1() {
  ButtonClick();
  // j is the card being left. From 0 the back button appears, as there is now a card behind; from
  // 8 the last card comes up and next goes; in between only the two cards swap.
  const int j = i;
  i = j + 1;
  if (j == 0) {
    showCard(0, false);
    showCard(1, true);
    requireField(back, kTen, "back").setActive(true);
  } else if (j >= 1 && j <= 7) {
    showCard(static_cast<std::size_t>(j), false);
    showCard(static_cast<std::size_t>(j + 1), true);
  } else if (j == 8) {
    requireField(next, kTen, "next").setActive(false);
    showCard(8, false);
    showCard(9, true);
  } else if (j < 9 || j > 13) {
    return;  // beyond the row: only the index moves
  }
  ++a;
  // Needed after each step, because the new card may differ from the old one in being locked.
  showPlay();
}

void levelselection1::back1() {
  ButtonClick();
  const int j = i;
  // The buttons are set by the card being left: leaving card 1 arrives at the first, so back goes,
  // and leaving card 9, the last, makes next useful again.
  if (j == 1) requireField(back, kTen, "back").setActive(false);
  if (j == 9) requireField(next, kTen, "next").setActive(true);
  if (a == 0) return;
  i = j - 1;
  // From j = 9, card 9 is hidden and card 8 shown. The size test keeps j = 10 from indexing past a
  // list of ten. The count in a is not lowered by going back.
  if (j >= 1 && j <= 10 && static_cast<std::size_t>(j) < levels.size()) {
    showCard(static_cast<std::size_t>(j), false);
    showCard(static_cast<std::size_t>(j - 1), true);
  }
  showPlay();
}

void levelselection1::backlevl() {
  app().scenes().load(0);
}

void levelselection1::stop() {
  requireField(next, kTen, "next").setActive(true);
  requireField(back, kTen, "back").setActive(true);
}
void levelselection1::stop1() {
  requireField(next, kTen, "next").setActive(true);
}
void levelselection1::stop2() {
  requireField(back, kTen, "back").setActive(true);
}

void levelselection1::describe(TypeBuilder<levelselection1>& t) {
  t.field("levels", &levelselection1::levels)
      .field("levelselect", &levelselection1::levelselect)
      .field("locked", &levelselection1::locked)
      .field("loading", &levelselection1::loading)
      .field("bg", &levelselection1::bg)
      .field("back", &levelselection1::back)
      .field("next", &levelselection1::next)
      .field("play1", &levelselection1::play1)
      .field("LoadingAdText", &levelselection1::LoadingAdText)
      .field("LoadingText", &levelselection1::LoadingText)
      .method("select", &levelselection1::select)
      .method("bonus", &levelselection1::bonus)
      .method("Play", &levelselection1::Play)
      .method("next1", &levelselection1::next1)
      .method("back1", &levelselection1::back1)
      .method("backlevl", &levelselection1::backlevl)
      .method("stop", &levelselection1::stop)
      .method("stop1", &levelselection1::stop1)
      .method("stop2", &levelselection1::stop2)
      .method("ButtonClick", &levelselection1::ButtonClick)
      .method("LoadingDelay", &levelselection1::LoadingDelay);
}

// ================================================================ levelselection

GameObject& levelselection::card(int k) {
  // The cards are separate fields, so this table puts them in level order: level k is entry k - 1.
  // The range is checked before the table is indexed, and a card missing from the scene throws as
  // well, so callers get a usable reference.
  ObjectRef* cards[] = {&leve1,  &level2,  &level3,  &level4,  &level5,  &level6,  &level7, &level8,
                        &level9, &level10, &level11, &level12, &level13, &level14, &level15};
  if (k < 1 || k > 15) throw MissingObject("levelselection: there is no card of level " + std::to_string(k));
  GameObject* o = cards[k - 1]->get();
  // The message uses the field's real name, and the first one is spelt "leve1" in the class and in
  // describe.
  if (!o)
    throw MissingObject(std::string("levelselection.") + (k == 1 ? "leve1" : "level" + std::to_string(k)) +
                        " is not set in the scene");
  return *o;
}

// Moves a card along x in world coordinates. The builder is moved through each step, and nothing
// runs until start. The completion is optional; the callers pass one on the card that finishes
// last, so the buttons return when the row has come to rest.
void levelselection::slideCard(int k, float x, double time, void (levelselection::*completion)()) {
  TweenBuilder b = Tweens::of(app()).moveTo(card(k), Axes::X, x).time(time).world();
  if (completion) b = std::move(b).onComplete(completion, object());
  std::move(b).start();
}

void levelselection::setCardButtons(bool enabled) {
  // card throws for a missing entry, so all fifteen must be set in the scene, even when only one
  // is in view.
  for (int k = 1; k <= 15; ++k) setButtonEnabled(card(k), enabled);
}

void levelselection::start() {
  // Enables the card buttons after one second, which is also the longest slide that layout starts.
  callLater("starting", 1.0);
  isok = false;
  AudioSystem::of(app()).setPaused(false);
  layout(GameManager::Instance().i_CurrentLevel);
  for (int k = 2; k <= 15; ++k)
    if (!frontend::levelLocked(app(), k))
      requireEntry(locked, static_cast<std::size_t>(k - 2), kFifteen, "locked").setActive(false);
  // card accepts levels up to 15 only, so kCount must not grow past that without more card fields.
  for (int k = 1; k <= levels::kCount; ++k) showBestTime(app(), card(k), k);
  showPlay();
}

void levelselection::showPlay() {
  // An index outside the table has no level to ask about, so Play keeps its last state.
  if (i >= 0 && i < levels::kCount) showPlayFor(app(), requireField(play1, kFifteen, "play1"), i + 1);
}

void levelselection::layout(int n) {
  // Level 1 and numbers outside the row start at the first card without any slide; the cards stay
  // where the scene put them.
  if (n < 2 || n > 15) {
    requireField(back, kFifteen, "back").setActive(false);
    i = 0;
    a = 0;
    return;
  }
  i = n - 1;
  // Both buttons are hidden while the cards move, so no step can be pressed halfway. The
  // completion brings them back: both for a middle card, only back at level 15.
  requireField(next, kFifteen, "next").setActive(false);
  requireField(back, kFifteen, "back").setActive(false);
  // The last levels sit further along: level 6 waits further out, and the cards from level 11 on
  // slide past rather than jump.
  const bool farRow = n >= 13;
  // With n = 13, cards 1 to 10 take their places in zero time, card 6 at -16 and the others at
  // -10, while card 11 slides out over half a second. Card 12 then does the same below, and card
  // 13 arrives at 0 after one second. With n = 2 this loop has nothing to do.
  for (int k = 1; k <= n - 2; ++k) {
    if (farRow && k == 6)
      slideCard(k, -16, 0);
    else if (farRow && k >= 11)
      slideCard(k, -10, 0.5);
    else
      slideCard(k, -10, 0);
  }
  slideCard(n - 1, -10, 0.5);
  slideCard(n, 0, 1.0, n == 15 ? &levelselection::stop2 : &levelselection::stop);
  ++a;
}

void levelselection::update() {
  // isok is true only from wait onward, so the bar is left alone until a load has begun.
  if (!isok) return;
  GameObject& fill = requireField(filling, kFifteen, "filling");
  isok = false;  // a missing sprite is said once, not every frame
  auto& sprite = requireComponent<ClippedSprite>(fill, "ClippedSprite",
                                                 {.field = "levelselection.filling:", .verb = "carries no"});
  isok = true;
  // A finished load counts as full whatever its progress says, and a missing one as empty; the
  // value becomes the visible width of the fill.
  const float p = !bar ? 0.0f : bar->isDone ? 1.0f : bar->progress;
  sprite.clipRect = {0, 0, p, 1};
}

void levelselection::next1() {
  const int j = i;
  i = j + 1;
  // From the first card back is already hidden, so only next has to go; stop shows both when the
  // slide ends.
  if (j == 0) requireField(next, kFifteen, "next").setActive(false);
  if (j >= 1 && j <= 13) {
    requireField(next, kFifteen, "next").setActive(false);
    requireField(back, kFifteen, "back").setActive(false);
  }
  if (j < 0 || j > 13) return;
  // Levels are one above indexes: from j = 4, card 5 leaves to -10 in half a second and card 6
  // reaches 0 after one. From j = 13, card 15 arrives and stop2 returns only back, as nothing
  // follows.
  slideCard(j + 1, -10, 0.5);
  slideCard(j + 2, 0, 1.0, j == 13 ? &levelselection::stop2 : &levelselection::stop);
  ++a;
  showPlay();
}

void levelselection::back1() {
  if (i >= 1 && i <= 14) {
    requireField(next, kFifteen, "next").setActive(false);
    requireField(back, kFifteen, "back").setActive(false);
  }
  if (a == 7) requireField(next, kFifteen, "next").setActive(true);
  if (a == 0) return;
  const int j = i;
  i = j - 1;
  if (j < 1 || j > 14) return;
  // From j = 4, card 4 comes back to 0 and card 5 goes out to 10. The outgoing card takes longer,
  // so it carries the completion. From j = 1 the first card is reached, and stop1 returns only
  // next.
  slideCard(j, 0, 0.5);
  slideCard(j + 1, 10, 1.0, j == 1 ? &levelselection::stop1 : &levelselection::stop);
  showPlay();
}

void levelselection::select(int pNum) {
  if (loadingStarted_ || frontend::levelLocked(app(), pNum)) return;
  // Set before anything else changes, so a second press during the delay cannot replace
  // levelselect or start a second load.
  loadingStarted_ = true;
  levelselect = pNum;
  setCardButtons(false);
  collapse(requireField(bg, kFifteen, "bg"));
  requireField(loading, kFifteen, "loading").setActive(true);
  // The loading panel is already on when the load begins, a tenth of a second later, in wait.
  callLater("wait", 0.1);
}

void levelselection::Play() {
  const int shown = i + 1;
  if (loadingStarted_ || frontend::levelLocked(app(), shown)) return;
  levelselect = shown;
  // The card buttons are not disabled on this path; this flag alone makes select refuse them.
  loadingStarted_ = true;
  app().log().info(std::to_string(GameManager::Instance().i_CurrentLevel));
  collapse(requireField(play1, kFifteen, "play1"));
  collapse(requireField(next, kFifteen, "next"));
  collapse(requireField(back, kFifteen, "back"));
  collapse(requireField(bg, kFifteen, "bg"));
  requireField(loading, kFifteen, "loading").setActive(true);
  callLater("wait", 0.1);
}

void levelselection::wait() {
  // The level goes in before the load begins, and isok comes last, so that update finds bar
  // already set.
  GameManager::Instance().i_CurrentLevel = levelselect;
  bar = app().scenes().loadAsync(2);
  isok = true;
}

void levelselection::starting() {
  setCardButtons(true);
}

void levelselection::backlevl() {
  app().scenes().load(0);
}

void levelselection::stop() {
  requireField(next, kFifteen, "next").setActive(true);
  requireField(back, kFifteen, "back").setActive(true);
}
void levelselection::stop1() {
  requireField(next, kFifteen, "next").setActive(true);
}
void levelselection::stop2() {
  requireField(back, kFifteen, "back").setActive(true);
}

// "starting" and "wait" must stay registered under these texts, because callLater asks for them by
// name.
void levelselection::describe(TypeBuilder<levelselection>& t) {
  t.field("leve1", &levelselection::leve1)
      .field("level2", &levelselection::level2)
      .field("level3", &levelselection::level3)
      .field("level4", &levelselection::level4)
      .field("level5", &levelselection::level5)
      .field("level6", &levelselection::level6)
      .field("level7", &levelselection::level7)
      .field("level8", &levelselection::level8)
      .field("next", &levelselection::next)
      .field("back", &levelselection::back)
      .field("play1", &levelselection::play1)
      .field("level9", &levelselection::level9)
      .field("level10", &levelselection::level10)
      .field("level11", &levelselection::level11)
      .field("level12", &levelselection::level12)
      .field("level13", &levelselection::level13)
      .field("level14", &levelselection::level14)
      .field("level15", &levelselection::level15)
      .field("levelselect", &levelselection::levelselect)
      .field("locked", &levelselection::locked)
      .field("loading", &levelselection::loading)
      .field("bg", &levelselection::bg)
      .field("filling", &levelselection::filling)
      .method("select", &levelselection::select)
      .method("Play", &levelselection::Play)
      .method("next1", &levelselection::next1)
      .method("back1", &levelselection::back1)
      .method("backlevl", &levelselection::backlevl)
      .method("stop", &levelselection::stop)
      .method("stop1", &levelselection::stop1)
      .method("stop2", &levelselection::stop2)
      .method("starting", &levelselection::starting)
      .method("wait", &levelselection::wait);
}

// These names repeat kTen and kFifteen, which error messages use; change them together.
void registerLevelSelectionTypes(TypeRegistry& registry) {
  registry.add<levelselection1>("levelselection1");
  registry.add<levelselection>("levelselection");
}

}  // namespace mr
