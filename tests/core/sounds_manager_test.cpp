// The sound manager: first-run switches, the cues, the global audio pause, music by scene, the
// settings panel with its switches and sliders, and the one manager that survives scene loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/sounds_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/engine/registry.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Stands in for the main menu, which lives higher up: only its list of buttons matters here.
class FakeMainMenu : public Component {
 public:
  // Holds the buttons that SettingsPanelOk() has to show again. The fixture fills it with two
  // inactive objects.
  std::vector<ObjectRef> menuPanel;
  // The manager cannot know this test-only C++ type, so the list has to be reachable through its
  // registered field name.
  static void describe(TypeBuilder<FakeMainMenu>& t) { t.field("menuPanel", &FakeMainMenu::menuPanel); }
};

// The audio and UI types are needed as well as the core ones, because buildManager() hangs
// sources, a mixer, a canvas, toggles and sliders below the manager. The fake menu is registered
// under the name "MainMenu", not its C++ name.
void registerTypes(TypeRegistry& r) {
  registerAudioTypes(r);
  registerUiTypes(r);
  registerCoreTypes(r);
  r.add<FakeMainMenu>("MainMenu");
}

// The order matters twice: buildManager() assigns the manager's fields by index into this list,
// and audible() returns names in this order. A new name belongs at the end, or the indexes there
// must move with it.
const char* const kSources[] = {"MainMenuMusic",   "GamePlayMusic",    "ButtonSound",  "PlayButtonSound",
                                "N_P_ButtonSound", "LevelComplete_DS", "LevelFail_DS", "PickupSound"};

// The manager as the first scene carries it: its sources, mixer and settings panel below it.
void buildManager(World& w) {
  // Created inactive so that the manager does not come alive before its fields are set; the last
  // line of this function activates it.
  GameObject& root = w.create("SoundsManager", nullptr, false);
  auto& m = root.addComponent<SoundsManager>();
  std::vector<AudioSource*> sources;
  for (const char* name : kSources) {
    auto& s = w.create(name, &root).addComponent<AudioSource>();
    s.setClip(std::string(name) + "_clip");
    // Only the two names containing "Music" loop. The cues and jingles play once.
    s.setLoop(std::string(name).find("Music") != std::string::npos);
    sources.push_back(&s);
  }
  m.MainMenuMusic = sources[0];
  m.GamePlayMusic = sources[1];
  // Music starts out pointing at the menu track, the same source as MainMenuMusic. Scene loads
  // move this reference between the two tracks.
  m.MusicSource = sources[0];
  m.ButtonSound = sources[2];
  m.PlayButtonSound = sources[3];
  m.N_P_ButtonSound = sources[4];
  m.LevelComplete_DS = sources[5];
  m.LevelFail_DS = sources[6];
  m.PickupSound = sources[7];
  auto& mixer = w.create("Audio_Mixer", &root).addComponent<AudioMixer>();
  // Both parameters start at 0, the value the sliders test expects to find when nothing is stored.
  mixer.parameters = {{"Music", 0}, {"BG_Sound", 0}};
  m.Audio_Mixer = &mixer;

  GameObject& canvasObject = w.create("SettingsCanvas", &root);
  // The panel is hidden in two ways, by a disabled canvas and by an inactive Settings object, so
  // opening it has to undo both.
  canvasObject.addComponent<Canvas>().setEnabled(false);
  GameObject& settings = w.create("Settings", &canvasObject, false);
  m.Settings = settings.ref();
  // Binds a control to a method of this very manager object by name. The string must match the
  // name the method is registered under, since the compiler cannot check it.
  auto bind = [&](const char* method) {
    return std::vector<Binding>{{root.ref(), "SoundsManager", method, {}}};
  };
  auto toggle = [&](const char* name, const char* method) {
    auto& t = w.create(name, &settings).addComponent<Toggle>();
    // Every switch starts on in the scene, so a toggle that is off after a launch shows that the
    // manager applied a stored 0. Setting it without notification keeps the build from acting like
    // a click.
    t.setIsOnWithoutNotify(true);
    t.onValueChanged = bind(method);
    return &t;
  };
  m.MusicToggle = toggle("MusicToggle", "MusicController");
  m.SoundToggle = toggle("SoundToggle", "SoundController");
  m.VibrationToggle = toggle("VibrationToggle", "VibrationController");
  auto slider = [&](const char* name, const char* method) {
    auto& s = w.create(name, &settings).addComponent<Slider>();
    // The range is what limits out-of-range input in the slider tests: -200 comes back as -80.
    s.minValue = -80;
    s.maxValue = 0;
    s.onValueChanged = bind(method);
    return &s;
  };
  m.SoundsSlider = slider("SoundsSlider", "SetSoundsLevel");
  m.MusicSlider = slider("MusicSlider", "SetMusicLevel");
  // Must stay last: from here on the manager can run, and it finds every reference above in place.
  root.setActive(true);
}

// The fixture only prepares the app; nothing is built until launch() loads scene 0. Everything a
// test wants to influence, such as withMenu, therefore has to be set before that call. Notices are
// collected from the start in one list, which tests clear when they care only about what follows.
struct SoundsTest : ::testing::Test {
  // Tests load these scenes by number. Only MainMenu gets a builder, so the other two bring no
  // manager of their own and show what the surviving one does.
  test::TestApp t{registerTypes,
                  {{0, "MainMenu", "menu"}, {1, "LevelSelection", "selection"}, {2, "Gameplay", "play"}}};
  std::vector<Notice> notices;
  bool withMenu = false;
  std::vector<ObjectRef> menuButtons;

  void SetUp() override {
    // Runs on each load of the menu, not just the first, so returning to scene 0 builds a second
    // manager beside the surviving one. withMenu is read at that moment.
    t.scenes->builders["MainMenu"] = [this](World& w) {
      buildManager(w);
      if (withMenu) {
        auto& menu = w.create("Menu").addComponent<FakeMainMenu>();
        // The buttons start inactive, so finding them active later proves that the OK handler
        // showed them. The fixture keeps its own references for that check.
        menuButtons = {w.create("PlayButton", nullptr, false).ref(),
                       w.create("QuitButton", nullptr, false).ref()};
        menu.menuPanel = menuButtons;
      }
    };
    // Subscribed before the launch, so the writes of the first start are in the list too.
    t.app->notices().subscribe([this](const Notice& n) { notices.push_back(n); });
  }
  // Launches the menu with these stored values and lets everything start.
  void launch(std::vector<std::pair<const char*, int>> stored = {}) {
    // Values are stored before the app launches, so the manager meets them as leftovers of an
    // earlier run. An empty list leaves the store untouched and makes it a first run.
    for (auto& [key, value] : stored) t.app->store().setInt(key, value);
    ASSERT_TRUE(t.app->launch(0));
    t.frames(1);
  }
  // Dereferences the current instance, so it may be called only once a scene with a manager has
  // been launched.
  SoundsManager& manager() { return *SoundsManager::instance(); }
  AudioSource& source(const char* name) {
    // Searches inactive objects too, so a source is found whatever the state of its object.
    GameObject* o = t.world().findIncludingInactive(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->getComponent<AudioSource>();
  }
  AudioSystem& audio() { return AudioSystem::of(*t.app); }
  // Lists the sources that can be heard right now, in kSources order. Comparing the whole list
  // also catches a source that should be silent.
  std::vector<std::string> audible() {
    std::vector<std::string> out;
    for (const char* name : kSources)
      if (source(name).isAudible()) out.push_back(name);
    return out;
  }
  // Each comparison adds 1 or 0, so the sum is the number of notices of this type since the list
  // was last cleared.
  int count(const std::string& type) const {
    int n = 0;
    for (const Notice& notice : notices) n += notice.type == type;
    return n;
  }
  // Keeps the order of the writes and any repeats, so tests can check both sequence and how often
  // a key was stored. The key is the first field of a "prefs" notice.
  std::vector<std::string> writtenKeys() const {
    std::vector<std::string> keys;
    for (const Notice& n : notices)
      if (n.type == "prefs") keys.push_back(n.fields[0].second.asString());
    return keys;
  }
};

TEST_F(SoundsTest, FirstRunStoresTheSwitchesOnBeforeAnyCueAndPlaysTheMenuMusic) {
  launch();
  // The comparison is exact: these four writes, in this order, with the FirstTime mark last.
  EXPECT_EQ((std::vector<std::string>{"Music", "Sound", "Vibration", "FirstTime"}), writtenKeys());
  // Stored before the music first played.
  std::size_t lastWrite = 0, firstPlay = notices.size();
  // Finds the last store write and the first "play". firstPlay starts at notices.size(), meaning
  // not found, and the comparison with that value keeps later plays from replacing the first.
  for (std::size_t i = 0; i < notices.size(); ++i) {
    if (notices[i].type == "prefs") lastWrite = i;
    if (notices[i].type == "audio" && notices[i].fields[1].second == Value("play") &&
        firstPlay == notices.size())
      firstPlay = i;
  }
  EXPECT_LT(lastWrite, firstPlay);
  // Without this check the one above would also pass if no source had played at all, because
  // firstPlay would still be the list's size.
  EXPECT_LT(firstPlay, notices.size());
  Store& s = t.app->store();
  EXPECT_EQ(s.getInt("Music"), 1);
  EXPECT_EQ(s.getInt("Sound"), 1);
  EXPECT_EQ(s.getInt("Vibration"), 1);
  EXPECT_EQ(s.getInt("FirstTime"), 1);
  EXPECT_EQ(audible(), std::vector<std::string>{"MainMenuMusic"});
  // The music is exempt from the listener's volume, which is how it stays audible when the sound
  // switch sets that volume to 0.
  EXPECT_TRUE(source("MainMenuMusic").ignoreListenerVolume());
  // The button sound gets its exemption from the pause only while a pause or a result cue is in
  // force, so it must not have it yet.
  EXPECT_FALSE(source("ButtonSound").ignoreListenerPause());
  EXPECT_FLOAT_EQ(audio().volume(), 1);
  EXPECT_TRUE(manager().MusicToggle->isOn() && manager().SoundToggle->isOn() &&
              manager().VibrationToggle->isOn());
}

TEST_F(SoundsTest, ACueBeforeTheManagerStartsStillFindsTheFirstRunSwitches) {
  // Launches directly instead of through launch(), which would also run a frame. The cue below
  // thus arrives before the first frame.
  ASSERT_TRUE(t.app->launch(0));
  manager().Play_Sound(SoundsLocation::MainMenu);  // a component that starts earlier asks for music
  EXPECT_EQ(t.app->store().getInt("Music"), 1);
  EXPECT_TRUE(source("MainMenuMusic").isPlaying());
  // The first frame now runs after the switches were already stored by the cue; the count below
  // shows that the mark is not written a second time.
  t.frames(1);
  const std::vector<std::string> keys = writtenKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "FirstTime"), 1);
}

TEST_F(SoundsTest, StoredSwitchesDecideMusicListenerAndToggles) {
  // The first three values go into the store; the rest is what one launch must make of them.
  struct Case {
    int music, sound, vibration;
    bool musicPlaying, musicPaused, musicAudible;
    float volume;
    bool musicOn, soundOn, vibrationOn;  // the toggles (the scene has them all on)
  };
  const Case cases[] = {
      {1, 1, 1, true, false, true, 1, true, true, true},
      {0, 1, 1, false, false, false, 1, false, true, true},  // paused before it ever played
      {1, 0, 0, true, false, true, 0, true, false, false},   // music ignores the listener's volume
      {7, 3, 9, false, false, false, 1, true, true, true},   // other values change nothing
  };
  // Each case gets its own app and store, so no switch or paused source carries over. The
  // fixture's own app is never launched here.
  for (const Case& c : cases) {
    test::TestApp app{registerTypes, {{0, "MainMenu", "menu"}}};
    app.scenes->builders["MainMenu"] = buildManager;
    Store& s = app.app->store();
    // Marks this as a later run. Otherwise the first-run step would store 1 for all three switches
    // and hide the values under test.
    s.setInt("FirstTime", 1);
    s.setInt("Music", c.music);
    s.setInt("Sound", c.sound);
    s.setInt("Vibration", c.vibration);
    int writes = 0;
    // Subscribed after the setInt() calls above, so the counter sees only writes made by the
    // launch itself.
    app.app->notices().subscribe([&](const Notice& n) { writes += n.type == "prefs"; });
    ASSERT_TRUE(app.app->launch(0));
    app.frames(1);
    SoundsManager& m = *SoundsManager::instance();
    const std::string label =
        "stored " + std::to_string(c.music) + std::to_string(c.sound) + std::to_string(c.vibration);
    EXPECT_EQ(m.MusicSource->isPlaying(), c.musicPlaying) << label;
    EXPECT_EQ(m.MusicSource->isPaused(), c.musicPaused) << label;
    EXPECT_EQ(m.MusicSource->isAudible(), c.musicAudible) << label;
    EXPECT_FLOAT_EQ(AudioSystem::of(*app.app).volume(), c.volume) << label;
    EXPECT_EQ(m.MusicToggle->isOn(), c.musicOn) << label;
    EXPECT_EQ(m.SoundToggle->isOn(), c.soundOn) << label;
    EXPECT_EQ(m.VibrationToggle->isOn(), c.vibrationOn) << label;
    // Setting the toggles from the stored values fired none of their handlers: nothing was written.
    EXPECT_EQ(writes, 0) << label;
  }
}

// Starts with music switched off and changes the stored value between two cues, to show that each
// cue looks at the switch anew.
TEST_F(SoundsTest, MusicCueFollowsTheMusicSwitch) {
  launch({{"FirstTime", 1}, {"Music", 0}, {"Sound", 1}, {"Vibration", 1}});
  manager().Play_Sound(SoundsLocation::GamePlayMusic);
  EXPECT_FALSE(manager().MusicSource->isPlaying());
  // Written straight to the store, with no toggle or handler involved, so the next cue can only
  // learn of it by reading the store.
  t.app->store().setInt("Music", 1);
  manager().Play_Sound(SoundsLocation::MainMenu);
  EXPECT_TRUE(manager().MusicSource->isAudible());
  // Switching the source off pauses it rather than stopping it, so the track keeps its place.
  manager().OnMusicSource(false);
  EXPECT_TRUE(manager().MusicSource->isPaused());
}

TEST_F(SoundsTest, AfterPauseOnlyTheButtonSoundIsHeardUntilResume) {
  launch();
  manager().Play_Sound(SoundsLocation::Pause);
  EXPECT_TRUE(audio().paused());
  EXPECT_TRUE(manager().MusicSource->isPaused());
  // All four cues are sent during the pause. ButtonSound alone is exempt from the listener's
  // pause, so the other three must stay unheard.
  for (SoundsLocation cue : {SoundsLocation::ButtonSound, SoundsLocation::pickup, SoundsLocation::PlayBtnSoun,
                             SoundsLocation::N_P_BtnSoun})
    manager().Play_Sound(cue);
  EXPECT_EQ(audible(), std::vector<std::string>{"ButtonSound"});
  EXPECT_TRUE(source("PickupSound").isPlaying());  // started, but held by the pause

  manager().Play_Sound(SoundsLocation::Resume);
  EXPECT_FALSE(audio().paused());
  // The exemption ends with the pause; otherwise button sounds would also get through the next
  // pause of the listener.
  EXPECT_FALSE(source("ButtonSound").ignoreListenerPause());
  EXPECT_TRUE(manager().MusicSource->isAudible());
  // Started during the pause and never asked for again, yet heard now: the pause holds a cue back
  // instead of dropping it.
  EXPECT_TRUE(source("PickupSound").isAudible());
}

TEST_F(SoundsTest, ResultCuesPlayTheirJinglePauseMusicAndVibrateWhenAllowed) {
  struct Case {
    SoundsLocation cue;
    const char* jingle;
    int vibration;
  };
  // The third case repeats the first with vibration off: the jingle must still play and the music
  // still pause, so only the vibration depends on that switch.
  const Case cases[] = {{SoundsLocation::LevelComplete, "LevelComplete_DS", 1},
                        {SoundsLocation::LevelFail, "LevelFail_DS", 1},
                        {SoundsLocation::LevelComplete, "LevelComplete_DS", 0}};
  for (const Case& c : cases) {
    test::TestApp app{registerTypes, {{0, "MainMenu", "menu"}}};
    app.scenes->builders["MainMenu"] = buildManager;
    // Makes it a later run, so the stored Vibration of the third case is not replaced by 1. Sound
    // is left unstored, and the checks below ask whether sources play, not whether they are heard.
    app.app->store().setInt("FirstTime", 1);
    app.app->store().setInt("Music", 1);
    app.app->store().setInt("Vibration", c.vibration);
    int vibrations = 0;
    app.app->notices().subscribe([&](const Notice& n) { vibrations += n.type == "vibrate"; });
    ASSERT_TRUE(app.app->launch(0));
    app.frames(1);
    SoundsManager& m = *SoundsManager::instance();
    m.Play_Sound(c.cue);
    std::vector<std::string> playing;
    for (const char* name : kSources)
      if (app.world().find(name)->getComponent<AudioSource>()->isPlaying()) playing.push_back(name);
    // Comparing the whole list proves two things at once: the right jingle runs, and the paused
    // music no longer counts as playing.
    EXPECT_EQ(playing, std::vector<std::string>{c.jingle}) << c.jingle;
    EXPECT_TRUE(m.MusicSource->isPaused());
    EXPECT_TRUE(m.ButtonSound->ignoreListenerPause());
    // The stored switch doubles as the expected count: 1 means exactly one vibration, 0 means
    // none.
    EXPECT_EQ(vibrations, c.vibration) << c.jingle << " vibration " << c.vibration;
  }
}

TEST_F(SoundsTest, CueNumbersByNameAndUnknownNumbersDoNothing) {
  launch();
  // Drops the notices of the launch, so the empty list checked below speaks only for the bad
  // numbers.
  notices.clear();
  // Looks the method up by name and passes a plain number, the way a binding in a scene reaches it
  // rather than C++ code with the enum.
  const MethodInfo* play = manager().type().method("Play_Sound");
  ASSERT_NE(play, nullptr);
  std::string error;
  // Tries one number below the range and two above it. The call itself must succeed each time; an
  // unknown cue is ignored, not reported as an error.
  for (int bad : {-1, 10, 42}) ASSERT_TRUE(invokeMethod(*play, &manager(), Value(bad), error)) << error;
  EXPECT_TRUE(notices.empty());
  // 5 is the number of the pickup cue. It shows that the same route works when the number is
  // known.
  ASSERT_TRUE(invokeMethod(*play, &manager(), Value(5), error)) << error;
  EXPECT_TRUE(source("PickupSound").isPlaying());
}

TEST_F(SoundsTest, SceneLoadsSwitchTheMusicAndTheNewSceneStartsIt) {
  launch();
  // Kept as a plain address to compare with after each load: the same object has to answer all the
  // way through.
  SoundsManager* first = &manager();
  ASSERT_TRUE(t.app->scenes().load(2));
  t.frames(1);
  EXPECT_EQ(&manager(), first);
  // The load only selects the new track. It starts when a cue asks for it, as the next lines show.
  EXPECT_EQ(manager().MusicSource.get(), manager().GamePlayMusic.get());
  EXPECT_FALSE(source("MainMenuMusic").isPlaying());  // stopped at once
  EXPECT_FALSE(source("GamePlayMusic").isPlaying());  // waits for the scene's cue
  EXPECT_TRUE(source("GamePlayMusic").ignoreListenerVolume());
  manager().Play_Sound(SoundsLocation::GamePlayMusic);
  EXPECT_TRUE(source("GamePlayMusic").isAudible());

  // Back to the menu: its copy of the manager removes itself; cues still reach the first one.
  ASSERT_TRUE(t.app->scenes().load(0));
  // Gives the menu's own copy of the manager time to notice the first one and go.
  t.frames(2);
  EXPECT_EQ(&manager(), first);
  int managers = 0;
  // Counts managers on root objects, where buildManager() puts them, so a leftover copy would make
  // this 2.
  for (GameObject* o : t.world().roots()) managers += o->getComponent<SoundsManager>() != nullptr;
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(manager().MusicSource.get(), manager().MainMenuMusic.get());
  EXPECT_FALSE(source("GamePlayMusic").isPlaying());
  manager().Play_Sound(SoundsLocation::MainMenu);
  EXPECT_TRUE(manager().MainMenuMusic->isAudible());

  // A scene that is neither keeps the music source as it was.
  ASSERT_TRUE(t.app->scenes().load(1));
  t.frames(1);
  EXPECT_EQ(manager().MusicSource.get(), manager().MainMenuMusic.get());
}

TEST_F(SoundsTest, TogglesStoreTheirSwitchAndActAtOnce) {
  launch();
  // The toggles sit below the inactive Settings object and cannot be pressed until the panel is
  // open.
  manager().SettingsPanel();
  UiInput& ui = UiInput::of(*t.app);
  // Clears the launch's notices so the vibration counts below start from 0.
  notices.clear();

  ASSERT_TRUE(ui.setToggle(*t.world().find("MusicToggle"), false).done());
  EXPECT_EQ(t.app->store().getInt("Music"), 0);
  EXPECT_TRUE(manager().MusicSource->isPaused());
  ASSERT_TRUE(ui.setToggle(*t.world().find("MusicToggle"), true).done());
  EXPECT_EQ(t.app->store().getInt("Music"), 1);
  EXPECT_TRUE(manager().MusicSource->isAudible());

  // Sound off sets the listener's volume to 0, which silences the cues but not the music, since
  // that ignores this volume.
  ASSERT_TRUE(ui.setToggle(*t.world().find("SoundToggle"), false).done());
  EXPECT_EQ(t.app->store().getInt("Sound"), 0);
  EXPECT_FLOAT_EQ(audio().volume(), 0);
  EXPECT_TRUE(manager().MusicSource->isAudible());  // the sound switch never silences music
  manager().Play_Sound(SoundsLocation::ButtonSound);
  EXPECT_FALSE(source("ButtonSound").isAudible());
  ASSERT_TRUE(ui.setToggle(*t.world().find("SoundToggle"), true).done());
  EXPECT_FLOAT_EQ(audio().volume(), 1);

  ASSERT_TRUE(ui.setToggle(*t.world().find("VibrationToggle"), false).done());
  EXPECT_EQ(t.app->store().getInt("Vibration"), 0);
  // Switching vibration off must not itself vibrate; only switching it on does, which the count of
  // 1 at the end confirms.
  EXPECT_EQ(count("vibrate"), 0);
  ASSERT_TRUE(ui.setToggle(*t.world().find("VibrationToggle"), true).done());
  EXPECT_EQ(t.app->store().getInt("Vibration"), 1);
  EXPECT_EQ(count("vibrate"), 1);  // felt once, as feedback
}

TEST_F(SoundsTest, SlidersSetTheMixerAndStoreTheirValue) {
  launch();
  manager().SettingsPanel();
  UiInput& ui = UiInput::of(*t.app);
  ASSERT_TRUE(ui.setSlider(*t.world().find("SoundsSlider"), -20).done());
  ASSERT_TRUE(ui.setSlider(*t.world().find("MusicSlider"), -200).done());  // kept within the range
  // Starts at 1, a value above the sliders' maximum of 0, so a read that leaves it untouched
  // cannot pass for a result.
  float value = 1;
  ASSERT_TRUE(manager().Audio_Mixer->getFloat("BG_Sound", value));
  EXPECT_FLOAT_EQ(value, -20);
  ASSERT_TRUE(manager().Audio_Mixer->getFloat("Music", value));
  EXPECT_FLOAT_EQ(value, -80);
  // The stored value is the limited one, not the raw input: the -200 sent to the music slider is
  // kept as -80, the same as in the mixer.
  EXPECT_FLOAT_EQ(t.app->store().getFloat("G_Sound"), -20);
  EXPECT_FLOAT_EQ(t.app->store().getFloat("G_Music"), -80);
}

// The sliders' values outlive the run: the next start puts slider and mixer back where they were
// (a value past the slider's range comes back within it), and with nothing stored the scene's
// own values stay.
TEST(SoundsSliders, StoredValuesComeBackOnTheNextStart) {
  struct Case {
    std::optional<float> sound, music;
    float expectSound, expectMusic;
  };
  // The middle case mixes both rules: no stored sound level leaves slider and mixer at 0, while a
  // stored music level of -200 comes back as -80.
  for (const Case& c : {Case{-20, -55.5f, -20, -55.5f}, Case{std::nullopt, -200, 0, -80},
                        Case{std::nullopt, std::nullopt, 0, 0}}) {
    test::TestApp app{registerTypes, {{0, "MainMenu", "menu"}}};
    app.scenes->builders["MainMenu"] = [](World& w) { buildManager(w); };
    // A case without a value writes nothing, so the key is truly absent rather than stored as 0.
    if (c.sound) app.app->store().setFloat("G_Sound", *c.sound);
    if (c.music) app.app->store().setFloat("G_Music", *c.music);
    ASSERT_TRUE(app.app->launch(0));
    app.frames(1);
    SoundsManager& m = *SoundsManager::instance();
    EXPECT_FLOAT_EQ(m.SoundsSlider->value(), c.expectSound);
    EXPECT_FLOAT_EQ(m.MusicSlider->value(), c.expectMusic);
    float value = 1;
    ASSERT_TRUE(m.Audio_Mixer->getFloat("BG_Sound", value));
    EXPECT_FLOAT_EQ(value, c.expectSound);
    ASSERT_TRUE(m.Audio_Mixer->getFloat("Music", value));
    EXPECT_FLOAT_EQ(value, c.expectMusic);
  }
}

TEST_F(SoundsTest, SettingsPanelOpensOverThePauseAndItsOkShowsTheMenuButtons) {
  // Must come before launch(), because the menu's builder reads it while the scene loads.
  withMenu = true;
  launch();
  GameObject& settings = *manager().Settings;
  // With the panel still closed there has to be a reason why the toggle cannot be pressed; after
  // opening, that reason must be empty.
  EXPECT_FALSE(UiInput::of(*t.app).whyNotPressable(*t.world().findIncludingInactive("MusicToggle")).empty());
  manager().Play_Sound(SoundsLocation::Pause);
  manager().SettingsPanel();
  EXPECT_TRUE(settings.activeInHierarchy());
  EXPECT_TRUE(settings.parent()->getComponent<Canvas>()->enabled());
  EXPECT_TRUE(UiInput::of(*t.app).whyNotPressable(*t.world().find("MusicToggle")).empty());
  // The panel was opened on top of a pause, and its buttons still have to be heard.
  manager().Play_Sound(SoundsLocation::ButtonSound);
  EXPECT_TRUE(source("ButtonSound").isAudible());

  // Opening the panel leaves the menu's buttons hidden, so their appearance after the next call is
  // the work of SettingsPanelOk() alone.
  for (const ObjectRef& b : menuButtons) EXPECT_FALSE(b->activeSelf());
  manager().SettingsPanelOk();
  EXPECT_FALSE(settings.activeSelf());
  // OK does more than close the panel: it also ends the pause and takes back the button sound's
  // exemption.
  EXPECT_FALSE(audio().paused());
  EXPECT_FALSE(source("ButtonSound").ignoreListenerPause());
  for (const ObjectRef& b : menuButtons) EXPECT_TRUE(b->activeSelf()) << b->name();
}

TEST_F(SoundsTest, SettingsOkWithoutAMainMenuClosesQuietly) {
  // withMenu stays false, so no MainMenu component exists for the OK handler to find.
  launch();
  manager().SettingsPanel();
  manager().SettingsPanelOk();
  EXPECT_FALSE(manager().Settings->activeSelf());
  EXPECT_FALSE(t.logged(LogLevel::Error, ""));
  EXPECT_FALSE(t.logged(LogLevel::Warning, ""));
}

TEST_F(SoundsTest, AMissingPanelCanvasIsNamedInTheLog) {
  launch();
  // Moves the panel to the top of the scene, away from the object with the Canvas, so the search
  // for one at its parent must fail.
  manager().Settings->setParent(nullptr);
  // Runs the call through the world's guard, which turns the failure into a log entry that the
  // test can read.
  t.world().guarded(manager(), "SettingsPanel", [&] { manager().SettingsPanel(); });
  EXPECT_TRUE(t.logged(LogLevel::Error, "must carry the Canvas that draws the settings panel"));
  // The failure comes before the panel is activated, so it is not left half open.
  EXPECT_FALSE(manager().Settings->activeSelf());
}

}  // namespace
}  // namespace mr
