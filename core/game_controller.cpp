/*
 * Takes a level of the gameplay scene from loaded to running. start() resets the shared
 * GameManager, hides the HUD, fills the instruction panel, places the car, then stores the level
 * objects in GameManager and switches them off. okbtn() or checking() later clears start_ and
 * calls OnStartLevel(), which brings back the HUD, sets the clock and switches the mission object
 * on. These steps read the level number from GameManager::i_CurrentLevel, and the level table
 * supplies the limit, pose, instruction and vehicle for it. The other methods switch steering,
 * reset the vehicle or move between levels, and describe() makes methods callable by name.
 */
#include "core/game_controller.h"

#include <string>

#include "core/game_manager.h"
#include "core/level_table.h"
#include "core/sounds_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "services/analytics_events.h"

namespace mr {

// The reference is kept per app rather than in a static of this class; start() overwrites it, so
// the latest controller wins.
Ref<GameController>& GameController::instance() {
  return appInstance<GameController>();
}

// Null has two causes, a number outside the level table or a level without a pose, and the caller
// treats both alike.
const levels::StartPose* GameController::startPose(int level) {
  const levels::Level* l = levels::level(level);
  return l ? l->start : nullptr;
}

// On false the two outputs are left untouched, so callers must check the result before using them.
bool GameController::timeLimit(int level, float& minutes, float& seconds) {
  const levels::Level* l = levels::level(level);
  if (!l) return false;
  minutes = static_cast<float>(l->minutes);
  seconds = static_cast<float>(l->seconds);
  return true;
}

// Arms the level without starting it: the clock is not enabled here, and the mission objects end
// up switched off.
void GameController::start() {
  instance() = Ref<GameController>(this);
  app().device().setMultiTouch(true);
  collapse(*SteeringButton);
  collapse(*ControllerButton);

  // These values live in GameManager rather than in this component, so a new controller does not
  // reset them by itself. With check1 at 0, update() cannot show the level-complete dialog, which
  // it does only at 2.
  GameManager& gm = GameManager::Instance();
  gm.firsttimetag = true;
  gm.falling = false;
  gm.barfilling = 1;
  gm.rings_collected = 0;
  gm.popcheck = 0;
  gm.count = 1;
  gm.check1 = 0;
  gm.enemy = 0;
  adscheck = false;

  for (int k = 0; k < 3; ++k) collapse(requireEntry(controls, k, "GameController", "controls"));
  // Needs i_CurrentLevel to be set already, since the level's vehicle decides which controls go.
  hideCarControlsOffTheCar();

  World& w = world();
  setDrawn(requireObject(w, "TimerText"), false);
  setDrawn(requireObject(w, "TimerBg"), false);
  setDrawn(requireObject(w, "PauseBtn"), false);
  // Drawing and pressing are separate switches, so a hidden button is disabled as well.
  setButtonEnabled(requireObject(w, "PauseBtn"), false);
  setDrawn(requireObject(w, "refresh"), false);
  setButtonEnabled(requireObject(w, "refresh"), false);

  // Tells pausing and resuming which control set is in use: 1 means the first three entries of
  // controls, which ResumeBtnUp() brings back at scale 1.
  gm.i = 1;
  const int n = gm.i_CurrentLevel;
  // In levels:: the compiler considers only namespaces and types, so it means the level table; the
  // plain name levels is this class's list of instruction objects. Level 1 uses entry 0.
  if (n >= 1 && n <= levels::kStoryCount)
    requireEntry(levels, n - 1, "GameController", "levels").setActive(true);
  showBriefing(n);
  // A level without a pose leaves the car where the scene put it; it is still set on the ground
  // below.
  if (const levels::StartPose* pose = startPose(n)) {
    position->setLocalPosition(pose->position);
    position->setLocalEulerAngles(pose->rotation);
  }
  // The pose keeps its x, z and heading; the car stands on whatever ground is there.
  placeOnGround(*position);
  gm.b_IsDialogOpened = false;
  gm.b_IsGameOver = false;

  // The lookup must come before the switching off, because a find sees only active objects. The
  // stored references are what later switch a level back on.
  GetLevels();
  SetLevels();
  // Longer than a 30 fps frame's share of about 0.033 s would need: roughly 33 physics steps per
  // game second.
  app().time().setPhysicsStepLength(0.03);

  // Everything but button sounds stays silent until the instruction panel's OK resumes it.
  if (SoundsManager* sounds = SoundsManager::instance().get()) {
    sounds->Play_Sound(SoundsLocation::Pause);
    sounds->Play_Sound(SoundsLocation::GamePlayMusic);
  }

  AnalyticsTessel::EventReport(analyticsScenes::GamePlay, analyticsGameEvents::GamePlayStartWithLevel,
                               "Level = " + std::to_string(n));
}

// level(n) and levelCamera(n) return pointers to GameManager's own slots, so assigning through
// them fills the fields that SetLevels(), OnStartLevel() and the level changes use afterwards.
void GameController::GetLevels() {
  GameManager& gm = GameManager::Instance();
  World& w = world();
  for (int n = 1; n <= levels::kCount; ++n) *gm.level(n) = w.find("Level" + std::to_string(n));
  gm.go_MainCamera = w.find("DRVMainCamera");
  for (int n = 1; n <= 7; ++n) *gm.levelCamera(n) = w.find("CameraLevel" + std::to_string(n));
  gm.go_Ui2DCamera = w.find("ui2dCamera");
  gm.go_Timer = w.find("TimerBg");
}

// Works on the references GetLevels() stored, so it must run after it. It leaves every mission
// object off, including the current level's, until OnStartLevel().
void GameController::SetLevels() {
  GameManager& gm = GameManager::Instance();
  for (int n = 1; n <= levels::kCount; ++n) (*gm.level(n))->setActive(false);
  for (int n = 1; n <= 7; ++n) (*gm.levelCamera(n))->setActive(false);
}

// Can be called repeatedly. While start_ is set, a call restores the steering buttons and switches
// the mission object on, but leaves the clock alone.
void GameController::OnStartLevel() {
  GameManager& gm = GameManager::Instance();
  restore(*SteeringButton);
  restore(*ControllerButton);
  const int n = gm.i_CurrentLevel;
  if (!start_) {
    for (int k = 0; k < 3; ++k) restore(requireEntry(controls, k, "GameController", "controls"));
    World& w = world();
    setDrawn(requireObject(w, "TimerText"), true);
    setDrawn(requireObject(w, "TimerBg"), true);
    setDrawn(requireObject(w, "PauseBtn"), true);
    setButtonEnabled(requireObject(w, "PauseBtn"), true);
    setDrawn(requireObject(w, "refresh"), true);
    setButtonEnabled(requireObject(w, "refresh"), true);
    float minutes = 0, seconds = 0;
    // A level outside the table leaves the clock at whatever GameManager already holds.
    if (timeLimit(n, minutes, seconds)) {
      gm.f_Munites = minutes;
      gm.f_Seconds = seconds;
      gm.f_Miliseconds = 0;
    }
    // update() reads 0:0 on an enabled clock as time over, so the limit is written before the
    // clock is enabled.
    gm.b_IsTimeEnable = true;
    gm.b_IsDialogOpened = false;
    start_ = true;
    // Taken in the one-time part, so later calls do not restart the count behind secondsPlayed().
    levelStartedAt_ = app().time().time();
  }
  // Must follow the restores above, which bring back the car's controls whatever the level's
  // vehicle is.
  hideCarControlsOffTheCar();
  // Every call switches the mission object on, also when the clock was already set.
  if (ObjectRef* level = gm.level(n)) (*level)->setActive(true);
  // Has its own flag because okbtn() and checking() clear start_; with that flag the same errors
  // would be logged at each start.
  if (!checkedContent_) {
    checkedContent_ = true;
    reportMissingContent(n);
  }
}

// The instruction panel says what the level asks in one text: the level's instruction object
// where it has one (levels 1 to 10), else the panel's "Briefing" label; the other stays off.
void GameController::showBriefing(int n) {
  const levels::Level* l = levels::level(n);
  GameObject* briefing = panel ? panel->findChild("Briefing") : nullptr;
  if (!l) return;
  GameObject* label = briefing;
  // The size and the reference are both checked, so a short list or an empty entry falls back to
  // the panel's label. Level 3 uses entry 2, while level 12 goes straight to the label.
  if (n <= levels::kStoryCount && static_cast<std::size_t>(n) <= levels.size() && levels[n - 1]) {
    label = levels[n - 1].get();
    if (briefing) briefing->setActive(false);
  } else if (briefing) {
    briefing->setActive(true);
  }
  if (!label) return;
  if (auto* text = label->getComponent<TextLabel>())
    text->text = "Level " + std::to_string(n) + ": " + l->instruction;
}

// Only collapses, never restores, so callers that bring the controls back call this afterwards.
// Nothing happens when the level's vehicle is the car in position, or when the level is not in the
// table.
void GameController::hideCarControlsOffTheCar() {
  const levels::Level* l = levels::level(GameManager::Instance().i_CurrentLevel);
  if (!l || position->name() == l->vehicle) return;
  collapse(*DRV_Main);
  // Inactive objects are searched too, because start() calls this when the level's own vehicle may
  // still be switched off.
  if (GameObject* vehicle = world().findIncludingInactive(l->vehicle);
      vehicle && vehicle->getComponent<CarController>())
    return;  // a boat steers on the car's wheel or buttons
  collapse(*SteeringButton);
  collapse(*ControllerButton);
  for (int k = 0; k < 2; ++k) collapse(requireEntry(controls, k, "GameController", "controls"));
}

// Only logs, so the level goes on with what the scene has. Inactive objects count as present,
// since a mission may switch them on later.
void GameController::reportMissingContent(int n) {
  const levels::Level* l = levels::level(n);
  if (!l) return;
  World& w = world();
  for (const char* name : l->required)
    if (!w.findIncludingInactive(name))
      app().log().error("level " + std::to_string(n) + ": the scene has no object \"" + name +
                        "\" that the level needs");
  if (!w.findIncludingInactive(l->vehicle))
    app().log().error("level " + std::to_string(n) + ": the scene has no vehicle \"" + l->vehicle + "\"");
}

// The start time is -1 until the clock first starts, which is why a negative value gives 0.
// Started at 12.5 and read at 20, the result is 7.5.
double GameController::secondsPlayed() const {
  return levelStartedAt_ < 0 ? 0.0 : app().time().time() - levelStartedAt_;
}

// Confirms the instruction panel. For levels 1 to 10 the instruction object gives way to the map
// icon of the same index, in any game mode.
void GameController::okbtn() {
  if (SoundsManager* sounds = SoundsManager::instance().get()) sounds->Play_Sound(SoundsLocation::Resume);
  GameManager& gm = GameManager::Instance();
  const int n = gm.i_CurrentLevel;
  if (n >= 1 && n <= levels::kStoryCount) {
    requireEntry(levels, n - 1, "GameController", "levels").setActive(false);
    requireEntry(mapicon, n - 1, "GameController", "mapicon").setActive(true);
  }
  // Outside mode 1 the timer goes off and the method ends here, so the panel stays and
  // OnStartLevel() is not called.
  if (gm.i_GameMode != 1) {
    gm.go_Timer->setActive(false);
    return;
  }
  panel->setActive(false);
  // Cleared so that OnStartLevel() runs its one-time part and sets the clock to the full limit.
  start_ = false;
  OnStartLevel();
}

// Starts the level as okbtn() does, but leaves the panel, instruction object and map icon alone
// and frees the car's body for physics to move.
void GameController::checking() {
  GameManager& gm = GameManager::Instance();
  if (gm.i_GameMode != 1) {
    gm.go_Timer->setActive(false);
    return;
  }
  start_ = false;
  requireComponent<RigidBody>(*position, "rigid body").setKinematic(false);
  OnStartLevel();
}

// The car whose steering the HUD's mode button sets: the level's own boat while it is out, else
// the player's car.
CarController& GameController::steeredCar() {
  // A find sees only active objects, so a boat still switched off is passed over. A bike without a
  // CarController also falls through to the player's car.
  if (const levels::Level* l = levels::level(GameManager::Instance().i_CurrentLevel))
    if (GameObject* own = world().find(l->vehicle))
      if (auto* boat = own->getComponent<CarController>()) return *boat;
  return requireComponent<CarController>(*position, "car controller", {.field = "the vehicle"});
}

// The icon left on view is the one for the other mode: after this call SteeringButton is offered,
// and pressing it leads back to the wheel.
void GameController::ButtonControls() {
  auto* car = &steeredCar();
  // The flag is set before showControlSet(), so the set is chosen by the new mode.
  car->steeringWheel = false;
  car->showControlSet();  // the set on view changes with the icon, on the frame of the press
  SteeringButton->setActive(true);
  ControllerButton->setActive(false);
}

void GameController::SteeringControl() {
  auto* car = &steeredCar();
  car->steeringWheel = true;
  car->showControlSet();  // the set on view changes with the icon, on the frame of the press
  SteeringButton->setActive(false);
  ControllerButton->setActive(true);
}

// The reset button: the vehicle the player drives in this level (the car, or the level's bike,
// boat or tricycle while it is out) is put back on its wheels where it is, at rest; where it would
// still be stuck there (wedged in a wall, hung on a rail), where it last stood on open ground.
void GameController::resetcar() {
  // The player's car is the default; the level's own vehicle replaces it only if the lookup finds
  // it active.
  GameObject* vehicle = &*position;
  if (const levels::Level* l = levels::level(GameManager::Instance().i_CurrentLevel))
    if (GameObject* own = world().find(l->vehicle)) vehicle = own;
  resetVehicle(*vehicle);
}

// Switches the fourth mission object on, moves the car to a fixed local position and frees the
// helicopter's body for physics.
void GameController::camercc() {
  GameManager& gm = GameManager::Instance();
  gm.go_Level4->setActive(true);
  position->setLocalPosition({325.1f, -61.8f, 936.3f});
  requireComponent<RigidBody>(requireObject(world(), "HelicopterOH58(Clone)"), "rigid body")
      .setKinematic(false);
}

// Moves on one level without touching the clock or start_. From 4, Level4 goes off, Level5 comes
// on and the number becomes 5. From 10, Level10 goes off with nothing switched on after it, and
// the number becomes 11; beyond that only the number changes.
void GameController::ShowNewLevelInstructions() {
  GameManager& gm = GameManager::Instance();
  const int n = gm.i_CurrentLevel;
  if (n >= 1 && n <= 9) {
    (*gm.level(n))->setActive(false);
    (*gm.level(n + 1))->setActive(true);
  } else if (n == 10) {
    gm.go_Level10->setActive(false);
  }
  gm.i_CurrentLevel += 1;
}

void GameController::indicat() {
  indicate->setActive(false);
}
// Stops game time, the same effect as EnableTimeScale(); times11() undoes it.
void GameController::times1() {
  app().time().setTimeScale(0);
}
void GameController::times11() {
  app().time().setTimeScale(1);
}

// The strings are the names the scene data uses, so a C++ member can be renamed but its string
// must stay. The flag start_ appears as "start" because the method start() already has that name
// in C++. The start time and the content-check flag are not listed, so they begin at their initial
// values.
void GameController::describe(TypeBuilder<GameController>& t) {
  t.field("map", &GameController::map)
      .field("win", &GameController::win)
      .field("start", &GameController::start_)
      .field("position", &GameController::position)
      .field("controls", &GameController::controls)
      .field("mapicon", &GameController::mapicon)
      .field("levels", &GameController::levels)
      .field("panel", &GameController::panel)
      .field("adscheck", &GameController::adscheck)
      .field("ta", &GameController::ta)
      .field("indicate", &GameController::indicate)
      .field("loading", &GameController::loading)
      .field("LoadingAdText", &GameController::LoadingAdText)
      .field("LoadingText", &GameController::LoadingText)
      .field("PauseButton", &GameController::PauseButton)
      .field("PauseDialog", &GameController::PauseDialog)
      .field("SteeringButton", &GameController::SteeringButton)
      .field("ControllerButton", &GameController::ControllerButton)
      .field("DRV_Main", &GameController::DRV_Main)
      .field("TimerSound", &GameController::TimerSound)
      .field("CheckInternet", &GameController::CheckInternet)
      .field("PermissionForAd", &GameController::PermissionForAd)
      .field("youAreRewarded", &GameController::youAreRewarded)
      .field("WatchVideoBtn", &GameController::WatchVideoBtn)
      .field("CurrentPlayer", &GameController::CurrentPlayer);
  // Methods reached by name from scene bindings; dropping an entry breaks such a binding without a
  // compile error.
  t.method("okbtn", &GameController::okbtn)
      .method("checking", &GameController::checking)
      .method("OnStartLevel", &GameController::OnStartLevel)
      .method("GetLevels", &GameController::GetLevels)
      .method("SetLevels", &GameController::SetLevels)
      .method("ButtonControls", &GameController::ButtonControls)
      .method("SteeringControl", &GameController::SteeringControl)
      .method("resetcar", &GameController::resetcar)
      .method("camercc", &GameController::camercc)
      .method("ShowNewLevelInstructions", &GameController::ShowNewLevelInstructions)
      .method("indicat", &GameController::indicat)
      .method("times1", &GameController::times1)
      .method("times11", &GameController::times11)
      .method("PauseBtnUp", &GameController::PauseBtnUp)
      .method("ResumeBtnUp", &GameController::ResumeBtnUp)
      .method("EnableTimeScale", &GameController::EnableTimeScale)
      .method("DisableTimeScale", &GameController::DisableTimeScale)
      .method("PauseReplayBtnUp", &GameController::PauseReplayBtnUp)
      .method("PauseMenuBtnUp", &GameController::PauseMenuBtnUp)
      .method("ShowLevelCompleteDialog", &GameController::ShowLevelCompleteDialog)
      .method("ShowTimeOver", &GameController::ShowTimeOver)
      .method("ShowGameOverDialog", &GameController::ShowGameOverDialog)
      .method("ShowLevelOverDialog", &GameController::ShowLevelOverDialog)
      .method("ShowAnimation", &GameController::ShowAnimation)
      .method("ads", &GameController::ads)
      .method("ads1", &GameController::ads1)
      .method("NextLevelBtnUp", &GameController::NextLevelBtnUp)
      .method("NextBtnActive", &GameController::NextBtnActive)
      .method("ReplayBtnUp", &GameController::ReplayBtnUp)
      .method("MenuBtnUp", &GameController::MenuBtnUp)
      .method("FreeLevelUp", &GameController::FreeLevelUp)
      .method("camer", &GameController::camer)
      .method("camer11", &GameController::camer11)
      .method("waitg", &GameController::waitg)
      .method("WatchVideo", &GameController::WatchVideo)
      .method("WatchVideo_yes", &GameController::WatchVideo_yes)
      .method("WatchVideo_No", &GameController::WatchVideo_No)
      .method("Ok_CheckInternet", &GameController::Ok_CheckInternet)
      .method("RewardSuccessfull", &GameController::RewardSuccessfull)
      .method("RewardFailed", &GameController::RewardFailed)
      .method("ok_RewardedPannel", &GameController::ok_RewardedPannel)
      .method("rateus", &GameController::rateus)
      .field("storeLinkBase", &GameController::storeLinkBase);
}

// The registered name must match the one scenes use for this component.
void registerGameControllerTypes(TypeRegistry& registry) {
  registry.add<GameController>("GameController");
}

}  // namespace mr
