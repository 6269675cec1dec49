/*
 * Chooses between the first-run tutorial and the game when the scene starts, and picks the how-to
 * page for the current level's vehicle. The stored FIRSTTIME number decides: 1 leads to the panel
 * and is then replaced by 0, while another value switches the game objects on. The skip button
 * ends the tutorial by bringing back the three objects that TutorialBegins hid. TutorialPages
 * works apart from this, each time it is enabled.
 */
#include "core/tutorial_script.h"

#include "core/game_manager.h"
#include "core/level_table.h"
#include "core/sounds_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr {

Ref<TutorialScript>& TutorialScript::instance() {
  return appInstance<TutorialScript>();
}

void TutorialScript::start() {
  instance() = Ref<TutorialScript>(this);
  Store& store = app().store();
  // A store without the key reads as 1, so a new save counts as a first start.
  if (store.getInt("FIRSTTIME", 1) == 1) {
    store.setInt("Controls", 0);
    // Hidden before the sequence starts, because SkipButtonDelay is what brings it back.
    SkipButton->setActive(false);
    TutorialBegins();
    store.setInt("FIRSTTIME", 0);
  } else {
    showGame(true);
  }
}

void TutorialScript::showGame(bool shown) {
  Gameplay->setActive(shown);
  GameplayAllData->setActive(shown);
  Player->setActive(shown);
}

void TutorialScript::TutorialBegins() {
  TutorialPanel->setActive(true);
  showGame(false);
  startSequence(SkipButtonDelay());
}

Sequence TutorialScript::SkipButtonDelay() {
  app().time().setTimeScale(1);
  co_await seconds(4);
  SkipButton->setActive(true);
}

void TutorialScript::skipButtonfunction() {
  buttonClick();
  TutorialPanel->setActive(false);
  SkipButton->setActive(false);
  Player->setActive(true);
  Gameplay->setActive(true);
  GameplayAllData->setActive(true);
}

void TutorialScript::buttonClick() {
  // The manager or its sound may be absent; the press is then silent and the caller carries on.
  if (SoundsManager* sounds = SoundsManager::instance().get())
    if (AudioSource* click = sounds->ButtonSound.get()) click->play();
}

void TutorialScript::describe(TypeBuilder<TutorialScript>& t) {
  t.field("TutorialPanel", &TutorialScript::TutorialPanel)
      .field("SkipButton", &TutorialScript::SkipButton)
      .field("Gameplay", &TutorialScript::Gameplay)
      .field("GameplayAllData", &TutorialScript::GameplayAllData)
      .field("Player", &TutorialScript::Player)
      .method("TutorialBegins", &TutorialScript::TutorialBegins)
      .method("skipButtonfunction", &TutorialScript::skipButtonfunction)
      .method("buttonClick", &TutorialScript::buttonClick);
}

void TutorialPages::onEnable() {
  const levels::Level* level = levels::level(GameManager::Instance().i_CurrentLevel);
  // The name must match exactly, so a vehicle without a page of its own leaves all the pages
  // hidden.
  const std::string page = std::string("HowTo ") + (level ? level->vehicle : "PlayerCar");
  for (std::size_t i = 0; i < object().childCount(); ++i)
    if (GameObject* c = object().child(i)) c->setActive(c->name() == page);
}

void TutorialPages::describe(TypeBuilder<TutorialPages>&) {}

void registerTutorialTypes(TypeRegistry& registry) {
  registry.add<TutorialScript>("TutorialScript");
  registry.add<TutorialPages>("TutorialPages");
}

}  // namespace mr
