/*
 * Keeps one manager alive across scene loads and routes sound cues, music, vibration and the
 * settings panel through it. The stored switches decide what is heard: at start they are written
 * if this is the first run, then applied to the sources, the listener and the toggles, and the
 * player's later changes are written back. Two kinds of silence work side by side: the sound
 * switch sets the listener's volume, which the music ignores, while the dialog pause stops the
 * listener, with the button sound exempt when it must still be heard. Each scene load picks the
 * music source again, so cues act on the right track.
 */
#include "core/sounds_manager.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/controls.h"

namespace mr {

namespace {

// The stored audio settings: ints 1 = on, 0 = off (anything else changes nothing), and the last
// slider values.
constexpr const char* kFirstTime = "FirstTime";
constexpr const char* kMusic = "Music";
constexpr const char* kSound = "Sound";
constexpr const char* kVibration = "Vibration";
constexpr const char* kSoundLevel = "G_Sound";
constexpr const char* kMusicLevel = "G_Music";

// Compared with the active scene's name to choose the track, so they must match the scenes' names
// exactly. In a scene with another name MusicSource stays as it was.
constexpr const char* kMainMenuScene = "MainMenu";
constexpr const char* kGameplayScene = "Gameplay";

}  // namespace

Ref<SoundsManager>& SoundsManager::instance() {
  return appInstance<SoundsManager>();
}

// False for a later copy, because awake leaves the instance pointing at the first manager.
bool SoundsManager::survivor() const {
  return instance().get() == this;
}

void SoundsManager::awake() {
  world().keepAcrossLoads(object());
  if (instance()) {
    // The main menu brings its copy along every time it loads; the first one stays in charge.
    world().destroy(object());
    return;
  }
  instance() = Ref<SoundsManager>(this);
}

// Also called from Play_Sound, which can come before start; the FirstTime mark makes the second
// call do nothing, so the player's own choices are not overwritten.
void SoundsManager::storeFirstRunSettings() {
  Store& store = app().store();
  if (store.getInt(kFirstTime) != 0) return;
  store.setInt(kMusic, 1);
  store.setInt(kSound, 1);
  store.setInt(kVibration, 1);
  store.setInt(kFirstTime, 1);
}

void SoundsManager::start() {
  if (!survivor()) return;  // a copy waiting for the end of the frame to be removed
  const std::string scene = app().scenes().activeName();
  if (scene == kMainMenuScene)
    MusicSource = MainMenuMusic;
  else if (scene == kGameplayScene)
    MusicSource = GamePlayMusic;
  ButtonSound->setIgnoreListenerPause(false);
  // The sound switch works on the listener's volume; music keeps its own.
  MusicSource->setIgnoreListenerVolume(true);

  // The defaults must be stored before the three calls below read them. On a first run they find 1
  // each time, so the music plays, the listener's volume is 1 and all three switches show on.
  storeFirstRunSettings();
  MusicBehaviour();
  SoundBehaviour();
  VibrationBehaviour();
  restoreLevel(kSoundLevel, SoundsSlider.get(), "BG_Sound");
  restoreLevel(kMusicLevel, MusicSlider.get(), "Music");

  // The listener holds a Ref and tests it on every load instead of keeping a bare pointer to this
  // component.
  Ref<SoundsManager> self(this);
  loadListener_ = app().scenes().onLoaded([self](const SceneEntry&) {
    if (SoundsManager* s = self.get()) s->world().guarded(*s, "sceneLoaded", [s] { s->sceneLoaded(); });
  });
}

// A copy that never got through start still has 0 here and has no listener to remove. Clearing the
// number afterwards keeps a repeated call from removing it twice.
void SoundsManager::onDestroy() {
  if (loadListener_) app().scenes().removeOnLoaded(loadListener_);
  loadListener_ = 0;
}

// Stops the track of the scene just left and points MusicSource at the new one without playing it.
void SoundsManager::sceneLoaded() {
  // The new scene's music starts when that scene asks for its cue.
  const std::string scene = app().scenes().activeName();
  if (scene == kMainMenuScene) {
    MusicSource = MainMenuMusic;
    GamePlayMusic->stop();
  } else if (scene == kGameplayScene) {
    MusicSource = GamePlayMusic;
    MainMenuMusic->stop();
  }
  // A pause or result cue may have left the button sound exempt from the listener's pause, so that
  // is undone for the new scene. MusicSource may now be the other track, which needs its own
  // exemption from the listener's volume, or switching sounds off would silence the music too.
  ButtonSound->setIgnoreListenerPause(false);
  MusicSource->setIgnoreListenerVolume(true);
}

// Plays or switches whatever the cue stands for. Pause and Resume form a pair around the
// listener's pause; the two result cues pause the music but leave the listener running, so their
// own sound can be heard.
void SoundsManager::Play_Sound(SoundsLocation Soundss) {
  // A cue asked for by a component that starts before the manager still finds the first-run
  // switches stored.
  if (!started()) storeFirstRunSettings();
  AudioSystem& audio = AudioSystem::of(app());
  switch (Soundss) {
    case SoundsLocation::MainMenu:
    case SoundsLocation::GamePlayMusic:
      OnMusicSource(true);
      break;
    // The music is paused at its source and the listener's pause holds the other sounds. The
    // button sound is exempted so that a dialog's buttons still click.
    case SoundsLocation::Pause:
      OnMusicSource(false);
      ButtonSound->setIgnoreListenerPause(true);
      audio.setPaused(true);
      break;
    case SoundsLocation::LevelComplete:
    case SoundsLocation::LevelFail:
      (Soundss == SoundsLocation::LevelComplete ? LevelComplete_DS : LevelFail_DS)->play();
      ButtonSound->setIgnoreListenerPause(true);
      OnMusicSource(false);
      PlayVibration();
      break;
    case SoundsLocation::pickup:
      PickupSound->play();
      break;
    case SoundsLocation::ButtonSound:
      ButtonSound->play();
      break;
    case SoundsLocation::PlayBtnSoun:
      PlayButtonSound->play();
      break;
    case SoundsLocation::N_P_BtnSoun:
      N_P_ButtonSound->play();
      break;
    // Undoes the Pause cue. The music goes through OnMusicSource, so it stays silent if the player
    // has switched it off.
    case SoundsLocation::Resume:
      ButtonSound->setIgnoreListenerPause(false);
      OnMusicSource(true);
      audio.setPaused(false);
      break;
  }
}

// The bounds are the first and last cues, so -1 and 10 are ignored. A cue added after Resume needs
// the upper bound moved, or calls by number will not reach it.
void SoundsManager::playSoundByNumber(int cue) {
  if (cue < static_cast<int>(SoundsLocation::MainMenu) || cue > static_cast<int>(SoundsLocation::Resume))
    return;
  Play_Sound(static_cast<SoundsLocation>(cue));
}

// Pausing works whatever is stored, but playing needs the stored switch to be 1. With 0 stored,
// even a request to play ends in a pause; with any other value such a request changes nothing.
void SoundsManager::OnMusicSource(bool IsPlay) {
  const int music = app().store().getInt(kMusic);
  if (music == 1 && IsPlay)
    MusicSource->play();
  else if (!IsPlay)
    MusicSource->pause();
  if (music == 0) MusicSource->pause();
}

void SoundsManager::PlayVibration() {
  if (app().store().getInt(kVibration) == 1) app().device().vibrate();
}

// Setting the switches from the stored values is not the player's doing: their change handlers
// stay quiet.
void SoundsManager::MusicBehaviour() {
  const int music = app().store().getInt(kMusic);
  if (music == 1) {
    MusicSource->play();
    MusicToggle->setIsOnWithoutNotify(true);
  } else if (music == 0) {
    MusicSource->pause();
    MusicToggle->setIsOnWithoutNotify(false);
  }
}

// Works on the listener's volume, 0 or 1, so it reaches the effects but not the music, which start
// set to ignore that volume.
void SoundsManager::SoundBehaviour() {
  const int sound = app().store().getInt(kSound);
  if (sound == 1) {
    AudioSystem::of(app()).setVolume(1);
    SoundToggle->setIsOnWithoutNotify(true);
  } else if (sound == 0) {
    AudioSystem::of(app()).setVolume(0);
    SoundToggle->setIsOnWithoutNotify(false);
  }
}

void SoundsManager::VibrationBehaviour() {
  const int vibration = app().store().getInt(kVibration);
  if (vibration == 1)
    VibrationToggle->setIsOnWithoutNotify(true);
  else if (vibration == 0)
    VibrationToggle->setIsOnWithoutNotify(false);
}

void SoundsManager::restoreLevel(const char* key, Slider* slider, const char* parameter) {
  // Every slider move is stored; reading it back here is what keeps a player's volume from one
  // run to the next (nothing stored yet: the scene's own value stays).
  const Store& store = app().store();
  if (slider == nullptr || !store.hasKey(key)) return;
  // The mixer is given the slider's value, not the stored number, so what is shown and what is
  // heard agree. The quiet setter keeps this from counting as a move by the player.
  slider->setValueWithoutNotify(store.getFloat(key));
  if (Audio_Mixer) Audio_Mixer->setFloat(parameter, slider->value());
}

// The mixer takes the argument while the store takes the slider's own value, the one restoreLevel
// puts back at the next start. SetMusicLevel works the same way with its own key and parameter.
void SoundsManager::SetSoundsLevel(float SoundsLevel) {
  Audio_Mixer->setFloat("BG_Sound", SoundsLevel);
  app().store().setFloat(kSoundLevel, SoundsSlider->value());
}

void SoundsManager::SetMusicLevel(float MusicLevel) {
  Audio_Mixer->setFloat("Music", MusicLevel);
  app().store().setFloat(kMusicLevel, MusicSlider->value());
}

// Goes the opposite way to MusicBehaviour: the switch is read, stored and applied at once.
// OnMusicSource reads the stored value, so without the write the next cue would follow the old
// choice.
void SoundsManager::MusicController() {
  if (MusicToggle->isOn()) {
    app().store().setInt(kMusic, 1);
    MusicSource->play();
  } else {
    app().store().setInt(kMusic, 0);
    MusicSource->pause();
  }
}

void SoundsManager::SoundController() {
  const bool on = SoundToggle->isOn();
  AudioSystem::of(app()).setVolume(on ? 1.0f : 0.0f);
  app().store().setInt(kSound, on ? 1 : 0);
}

void SoundsManager::VibrationController() {
  if (VibrationToggle->isOn()) {
    app().device().vibrate();  // so the player feels what was switched on
    app().store().setInt(kVibration, 1);
  } else {
    app().store().setInt(kVibration, 0);
  }
}

// The canvas is looked up before anything changes, so a panel placed under the wrong parent throws
// and leaves the screen as it was. The button sound is exempted so the panel's buttons can be
// heard while audio is paused.
void SoundsManager::SettingsPanel() {
  GameObject* holder = Settings->parent();
  Canvas* canvas = holder ? holder->getComponent<Canvas>() : nullptr;
  if (!canvas)
    throw MissingObject("SoundsManager.Settings: the parent of \"" + Settings->name() +
                        "\" must carry the Canvas that draws the settings panel");
  canvas->setEnabled(true);
  Settings->setActive(true);
  ButtonSound->setIgnoreListenerPause(true);
}

// Also lifts the listener's pause, whichever cue set it, but does not restart music that was
// paused at its source.
void SoundsManager::SettingsPanelOk() {
  ButtonSound->setIgnoreListenerPause(false);
  Settings->setActive(false);
  AudioSystem::of(app()).setPaused(false);
  showMainMenuPanel();
}

// The main menu sits higher up than the sound manager, so its buttons are reached by type and
// field name. Outside the main menu there is nothing to show again.
void SoundsManager::showMainMenuPanel() {
  Component* menu = world().findComponent("MainMenu");
  if (!menu || !menu->started()) return;
  // Found by its registered name, so renaming the field in the menu's description still compiles
  // and shows up here as a logged error.
  const FieldInfo* field = menu->type().field("menuPanel");
  if (!field) {
    world().log().error("SoundsManager.SettingsPanelOk: MainMenu has no registered field \"menuPanel\"");
    return;
  }
  const Value panel = field->get(menu);
  if (!panel.isList()) {
    world().log().error(
        std::string("SoundsManager.SettingsPanelOk: MainMenu.menuPanel should be a list of objects, not ") +
        panel.kindName());
    return;
  }
  const Value::List& items = panel.asList();
  // An empty element is logged with its index and skipped, so the remaining panels still appear.
  for (std::size_t i = 0; i < items.size(); ++i) {
    GameObject* o = items[i].isObject() ? items[i].asObject().get() : nullptr;
    if (o)
      o->setActive(true);
    else
      world().log().error("SoundsManager.SettingsPanelOk: MainMenu.menuPanel element " + std::to_string(i) +
                          " is empty");
  }
}

void SoundsManager::describe(TypeBuilder<SoundsManager>& t) {
  t.field("Settings", &SoundsManager::Settings)
      .field("SoundsSlider", &SoundsManager::SoundsSlider)
      .field("MusicSlider", &SoundsManager::MusicSlider)
      .field("Audio_Mixer", &SoundsManager::Audio_Mixer)
      .field("MainMenuMusic", &SoundsManager::MainMenuMusic)
      .field("GamePlayMusic", &SoundsManager::GamePlayMusic)
      .field("MusicSource", &SoundsManager::MusicSource)
      .field("ButtonSound", &SoundsManager::ButtonSound)
      .field("PlayButtonSound", &SoundsManager::PlayButtonSound)
      .field("N_P_ButtonSound", &SoundsManager::N_P_ButtonSound)
      .field("LevelComplete_DS", &SoundsManager::LevelComplete_DS)
      .field("LevelFail_DS", &SoundsManager::LevelFail_DS)
      .field("PickupSound", &SoundsManager::PickupSound)
      .field("MusicToggle", &SoundsManager::MusicToggle)
      .field("SoundToggle", &SoundsManager::SoundToggle)
      .field("VibrationToggle", &SoundsManager::VibrationToggle);
  // Play_Sound is registered through its numbered form, which checks the range before the number
  // becomes a cue. Renaming a method in C++ does not affect callers by name as long as the string
  // stays the same.
  t.method("Play_Sound", &SoundsManager::playSoundByNumber)
      .method("OnMusicSource", &SoundsManager::OnMusicSource)
      .method("PlayVibration", &SoundsManager::PlayVibration)
      .method("MusicBehaviour", &SoundsManager::MusicBehaviour)
      .method("SoundBehaviour", &SoundsManager::SoundBehaviour)
      .method("VibrationBehaviour", &SoundsManager::VibrationBehaviour)
      .method("SetSoundsLevel", &SoundsManager::SetSoundsLevel)
      .method("SetMusicLevel", &SoundsManager::SetMusicLevel)
      .method("MusicController", &SoundsManager::MusicController)
      .method("SoundController", &SoundsManager::SoundController)
      .method("VibrationController", &SoundsManager::VibrationController)
      .method("SettingsPanel", &SoundsManager::SettingsPanel)
      .method("SettingsPanelOk", &SoundsManager::SettingsPanelOk);
}

void registerSoundsTypes(TypeRegistry& registry) {
  registry.add<SoundsManager>("SoundsManager");
}

}  // namespace mr
