#pragma once
// The game's one audio component: menu and gameplay music, the named sound cues every screen asks
// for, the global audio pause around dialogs, vibration on level results, and the settings panel
// (music, sound and vibration switches, two volume sliders) whose choices are stored.
//
// The first scene's manager survives every scene load; a copy in a later scene destroys itself
// when it is created. Callers test that the manager exists before asking for a cue:
//
//   if (SoundsManager* s = SoundsManager::instance().get()) s->Play_Sound(SoundsLocation::Pause);
#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class AudioSource;
class AudioMixer;
class Slider;
class Toggle;

// The cues, with the numbers scene bindings and calls by name use.
enum class SoundsLocation {
  MainMenu = 0,
  GamePlayMusic = 1,
  Pause = 2,
  LevelComplete = 3,
  LevelFail = 4,
  pickup = 5,
  ButtonSound = 6,
  PlayBtnSoun = 7,
  N_P_BtnSoun = 8,
  Resume = 9,
};

class SoundsManager : public Component {
 public:
  // The manager that survives (empty until the first one is created).
  static Ref<SoundsManager>& instance();

  ObjectRef Settings;  // the settings panel; its parent carries the canvas that draws it
  Ref<Slider> SoundsSlider;
  Ref<Slider> MusicSlider;
  Ref<AudioMixer> Audio_Mixer;  // exposes "BG_Sound" and "Music"
  Ref<AudioSource> MainMenuMusic;
  Ref<AudioSource> GamePlayMusic;
  Ref<AudioSource> MusicSource;  // the music in use: one of the two above
  Ref<AudioSource> ButtonSound;
  Ref<AudioSource> PlayButtonSound;
  Ref<AudioSource> N_P_ButtonSound;
  Ref<AudioSource> LevelComplete_DS;
  Ref<AudioSource> LevelFail_DS;
  Ref<AudioSource> PickupSound;
  Ref<Toggle> MusicToggle;
  Ref<Toggle> SoundToggle;
  Ref<Toggle> VibrationToggle;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void Play_Sound(SoundsLocation Soundss);
  void OnMusicSource(bool IsPlay);
  void PlayVibration();

  void MusicBehaviour();
  void SoundBehaviour();
  void VibrationBehaviour();

  void SetSoundsLevel(float SoundsLevel);
  void SetMusicLevel(float MusicLevel);

  void MusicController();
  void SoundController();
  void VibrationController();

  void SettingsPanel();
  void SettingsPanelOk();

  static void describe(TypeBuilder<SoundsManager>& t);

 private:
  // Play_Sound by name: the cue's number (any other number does nothing).
  void playSoundByNumber(int cue);
  void storeFirstRunSettings();
  // Puts a volume slider and its mixer parameter back where the player left them last run.
  void restoreLevel(const char* key, Slider* slider, const char* parameter);
  void sceneLoaded();
  void showMainMenuPanel();
  bool survivor() const;
  int loadListener_ = 0;
};

void registerSoundsTypes(TypeRegistry& registry);

}  // namespace mr
