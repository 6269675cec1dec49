/*
 * Turns the vehicle's entry into a goal volume into an outcome: one table maps the goal's name and
 * the level to an action, and each row's flag keeps it from firing twice. Simple goals hide the
 * HUD and claim the win, directly or by a delayed call. Stops run a chain instead: fade to black,
 * set up a cut-scene from a second table, fade in, then claim the win or fade again to change the
 * stage. Two opacity members carry the fades from step to step, while level, stage and control set
 * are kept in GameManager, so the order of the chain matters.
 */
#include "missions/game_win.h"

#include <string>

#include "core/game_manager.h"
#include "missions/mission_steps.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

constexpr const char* kGoalTag = "MissionCollider";
constexpr const char* kTruck = "Model_Truck";
constexpr double kFadeStep = 0.15;  // seconds between two opacity steps
constexpr float kFadeDelta = 0.1f;
constexpr double kHoldBlack = 1.0;  // how long the screen stays black before the cut-scene

// What a row does once it matches. PlainGoal claims the win at once or after the row's delay;
// FinishLine first releases the camera and spins the vehicle; EarlyEnd freezes the truck and
// clears the controls before its claim; Stop starts the fade chain and leaves the claim to
// waiting().
enum class Action { PlainGoal, FinishLine, EarlyEnd, Stop };

struct Goal {
  const char* name;
  int level;
  // A pointer to member, so the constant table can name a flag while each component keeps its own
  // value.
  bool GameWin::*flag;
  Action action;
  // Read by PlainGoal alone. finishLine() adds its own fixed 6 seconds, so a FinishLine row's
  // bonus has to be changed there as well.
  float bonus;     // seconds added to the clock
  double delay;    // the delayed call "wait" after this many seconds; negative: wait() at once
  bool fadeReset;  // stops: both fade levels start again from clear
};

// Walked in order; only the first row that matches fires. Rows 5 and 9 share `check`, so in level
// 6 whichever of "wining4" and "Finish Line" is reached first blocks the other.
constexpr Goal kGoals[] = {
    {"wining", 1, &GameWin::check, Action::PlainGoal, 9, 5, false},
    {"wining1", 2, &GameWin::check1, Action::PlainGoal, 5, 3, false},
    {"wining2", 3, &GameWin::check2, Action::PlainGoal, 5, 3, false},
    {"wining3", 4, &GameWin::check3, Action::PlainGoal, 0, -1, false},
    {"wining4", 6, &GameWin::check, Action::PlainGoal, 9, 5, false},
    {"wining5", 10, &GameWin::check1, Action::PlainGoal, 0, -1, false},
    {"wining6", 11, &GameWin::check2, Action::PlainGoal, 0, -1, false},
    {"wining7", 12, &GameWin::check3, Action::PlainGoal, 9, 5, false},
    {"Finish Line", 6, &GameWin::check, Action::FinishLine, 6, 6, false},
    {"Collider6", 6, &GameWin::check2, Action::Stop, 0, 0, true},
    {"Finish Line", 7, &GameWin::check1, Action::FinishLine, 6, 6, false},
    {"Collider72", 7, &GameWin::check2, Action::EarlyEnd, 0, 0.5, false},
    {"Collider4", 7, &GameWin::check, Action::Stop, 0, 0, false},
    {"Collider1", 8, &GameWin::check1, Action::Stop, 0, 0, false},
    {"Finish Line", 8, &GameWin::check2, Action::FinishLine, 6, 6, false},
    {"Collider4", 8, &GameWin::check3, Action::Stop, 0, 0, true},
    {"Collider8", 8, &GameWin::check4, Action::Stop, 0, 0, true},
    // The bonus levels' own goals, added to the table so that every level can be won: the tricycle
    // hands the ice cream to the farmer, the jet-ski park is crossed, the trail ends at its finish.
    {"FarmerDelivery", 13, &GameWin::check4, Action::PlainGoal, 0, 2, false},
    {"JetSkiParkExit", 14, &GameWin::check, Action::PlainGoal, 0, -1, false},
    {"TrailFinish", 15, &GameWin::check1, Action::PlainGoal, 0, -1, false},
};

// The cut-scene set-up of a stop, by level and stage.
enum class PropOp { None, ChartOn, StopOff, StopDestroy };
// For ChartOn the index counts into `chart`, for StopOff and StopDestroy into `stops`. An entry
// switched off can be shown again by a later stage; a destroyed one cannot, so nextStage() must
// not need it afterwards.
struct Prop {
  PropOp op;
  int index;
};
struct StopRow {
  int level;
  int count;  // 0: any stage
  Prop props[3];
  bool placeActor;
  Vec3 position;  // the actor's local position
  float yaw;      // and its heading, in degrees
};

constexpr Vec3 kActorAt2{-170.23f, -3.25f, 436.23f};
constexpr Vec3 kActorAt3{223.7f, -3.25f, 301.1f};
constexpr Vec3 kActorAt4{-72.97f, -3.25f, 304.14f};
constexpr Vec3 kActorAt5{-127.26f, -3.25f, 348.4f};

constexpr StopRow kStopRows[] = {
    {1, 0, {{PropOp::ChartOn, 0}, {PropOp::StopOff, 0}, {PropOp::None, 0}}, false, {}, 0},
    {2, 0, {{PropOp::ChartOn, 1}, {PropOp::StopOff, 1}, {PropOp::None, 0}}, true, kActorAt2, 0},
    {3, 0, {{PropOp::StopDestroy, 2}, {PropOp::StopOff, 3}, {PropOp::ChartOn, 2}}, true, kActorAt3, -90},
    {4, 0, {{PropOp::StopDestroy, 7}, {PropOp::StopOff, 6}, {PropOp::ChartOn, 2}}, true, kActorAt4, -90},
    {5, 0, {{PropOp::StopDestroy, 8}, {PropOp::StopOff, 9}, {PropOp::ChartOn, 0}}, true, kActorAt5, 180},
    {6, 0, {{PropOp::ChartOn, 1}, {PropOp::StopOff, 0}, {PropOp::None, 0}}, false, {}, 0},
    {7, 1, {{PropOp::StopDestroy, 7}, {PropOp::StopOff, 6}, {PropOp::ChartOn, 2}}, true, kActorAt4, -90},
    {7, 2, {{PropOp::ChartOn, 0}, {PropOp::StopOff, 1}, {PropOp::None, 0}}, true, kActorAt2, 0},
    {8, 1, {{PropOp::ChartOn, 0}, {PropOp::StopDestroy, 0}, {PropOp::None, 0}}, false, {}, 0},
    {8, 2, {{PropOp::StopDestroy, 2}, {PropOp::StopOff, 3}, {PropOp::ChartOn, 1}}, true, kActorAt3, -90},
    {8, 3, {{PropOp::StopDestroy, 7}, {PropOp::StopOff, 6}, {PropOp::ChartOn, 0}}, true, kActorAt4, -90},
};

// A row with count 0 fits each stage of its level. Level 7 with count 2 passes over the count 1
// row and takes the next, which puts the actor at kActorAt2. Level 8 with count 4 finds nothing
// and gives null.
const StopRow* stopRow(int level, int count) {
  for (const StopRow& r : kStopRows)
    if (r.level == level && (r.count == 0 || r.count == count)) return &r;
  return nullptr;
}

void setLocalHeight(GameObject& o, float y) {
  Vec3 p = o.localPosition();
  p.y = y;
  o.setLocalPosition(p);
}

}  // namespace

void GameWin::start() {
  check = check1 = check2 = check3 = check4 = false;
}

void GameWin::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  gm.b_IsDialogOpened = false;
  if (!other.compareTag(kGoalTag)) return;
  for (std::size_t row = 0; row < std::size(kGoals); ++row) {
    const Goal& g = kGoals[row];
    // Name, level and an unset flag must all agree. "Finish Line" stands in the table for levels
    // 6, 7 and 8, so the level decides which row, and which flag, it uses.
    if (other.name() == g.name && gm.i_CurrentLevel == g.level && !(this->*g.flag)) {
      reach(row);
      return;
    }
  }
}

void GameWin::reach(std::size_t row) {
  const Goal& g = kGoals[row];
  GameManager& gm = GameManager::Instance();
  switch (g.action) {
    case Action::PlainGoal:
      hide();
      gm.gamewin = true;
      gm.f_Seconds += g.bonus;
      this->*g.flag = true;
      if (g.delay < 0)
        wait();
      else
        callLater("wait", g.delay);
      return;
    case Action::FinishLine:
      finishLine();
      this->*g.flag = true;
      callLater("wait", g.delay);
      return;
    case Action::EarlyEnd:
      earlyEnd();  // sets check2, the row's flag, on the way
      callLater("wait", g.delay);
      return;
    case Action::Stop:
      // Kinematic, the truck stays where physics would otherwise move it, which also holds it up
      // when cutScene() lifts it to 100.
      requireComponent<RigidBody>(requireObject(world(), kTruck), "rigid body").setKinematic(true);
      this->*g.flag = true;
      // At level 8 fadeIn1() leaves tranparancy1 near 0 after a stage change. This puts it back to
      // 1, or the fadeIn() after the stop would end in its first step.
      if (g.fadeReset) {
        tranparancy = 0;
        tranparancy1 = 1;
      }
      startSequence(fadeOut());
      return;
  }
}

void GameWin::finishLine() {
  GameManager& gm = GameManager::Instance();
  hide();
  // The first stop marker rings the finish. A level-8 stop destroys it; the win goes on without it.
  requireIndex(stops.size(), 0, typeName(), "stops");
  if (GameObject* marker = stops[0].get()) {
    marker->setActive(true);
    requireComponent<AudioSource>(*marker, "audio source", {.field = "GameWin.stops[0]", .bracketed = true})
        .play();
  }
  gm.gamewin = true;
  gm.f_Seconds += 6;

  // The camera lets the vehicle go and rises while the vehicle spins out.
  GameObject& figure = requireField(man, typeName(), "man");
  requireComponent<ChaseCameraConfig>(figure, "ChaseCameraConfig",
                                      {.field = "GameWin.man", .bracketed = true})
      .setEnabled(true);
  GameObject& camera = requireField(carcamer, typeName(), "carcamer");
  Vec3 p = camera.localPosition();
  p.y += 3;
  camera.setLocalPosition(p);
  auto* chase =
      &requireComponent<ChaseCamera>(camera, "ChaseCamera", {.field = "GameWin.carcamer", .bracketed = true});
  chase->target = {};
  chase->height = 5;
  requireComponent<RigidBody>(object(), "rigid body").setAngularVelocity({0, 0, 2});
  // The spin lasts one second: wait2() then freezes the body, well before the claim that reach()
  // schedules 6 s after the finish.
  callLater("wait2", 1);
}

// Neither sets gm.gamewin nor adds time, unlike the plain goals and the finish line; the win is
// left to the claim in wait(), half a second later.
void GameWin::earlyEnd() {
  GameManager& gm = GameManager::Instance();
  requireComponent<RigidBody>(requireObject(world(), kTruck), "rigid body").setKinematic(true);
  check2 = true;
  requireField(gm.go_Level7, "GameManager", "go_Level7").setActive(false);
  collapseControls(controls, *this);
  hidePauseButton(world());
  hidePlayButtons();
}

void GameWin::hide() {
  hideHud(requireField(bar, typeName(), "bar"), controls, *this);
}

void GameWin::wait() {
  claimWin(*this, &requireComponent<RigidBody>(object(), "rigid body"));
}

void GameWin::wait2() {
  requireComponent<RigidBody>(object(), "rigid body").setKinematic(true);
}

// The fades test the returned alpha, not their own member, so a step ends on what the image holds.
float GameWin::setFade(float alpha) {
  GameObject& o = requireField(fadeImg, typeName(), "fadeImg");
  auto* image = &requireComponent<Image>(o, "Image", {.field = "GameWin.fadeImg", .bracketed = true});
  image->color.a = alpha;
  return image->color.a;
}

// Each sequence is one step: it adds 0.1 to tranparancy and starts a new one until the alpha
// reaches 1, which is why the level is a member and not a local. From 0 that is ten steps, about
// 1.5 s. The cut-scene is set up a further second later, so the props change behind a black
// screen.
Sequence GameWin::fadeOut() {
  AudioSystem::of(app()).setPaused(false);
  requireField(fadeImg, typeName(), "fadeImg").setActive(true);
  co_await seconds(kFadeStep);
  tranparancy += kFadeDelta;
  if (setFade(tranparancy) < 1) {
    startSequence(fadeOut());
    co_return;
  }
  co_await seconds(kHoldBlack);
  cutScene();
  startSequence(fadeIn());
}

void GameWin::cutScene() {
  GameManager& gm = GameManager::Instance();
  World& w = world();
  hidePauseButton(w);
  setLocalHeight(requireObject(w, kTruck), 100);  // out of view
  requireField(map, typeName(), "map").setActive(false);
  collapse(requireEntry(controls, 0, typeName(), "controls"));
  collapse(requireEntry(controls, 1, typeName(), "controls"));
  if (gm.i == 1) {
    collapse(requireEntry(controls, 2, typeName(), "controls"));
    collapse(requireEntry(controls, 3, typeName(), "controls"));
  } else {
    collapse(requireEntry(controls, 4, typeName(), "controls"));
  }

  const StopRow* row = stopRow(gm.i_CurrentLevel, gm.count);
  // By now the truck and the controls are already put away; without a row the props and the actor
  // stay as they are, and the fade-in still follows.
  if (!row) return;
  for (const Prop& prop : row->props) {
    switch (prop.op) {
      case PropOp::None:
        break;
      case PropOp::ChartOn:
        requireEntry(chart, prop.index, typeName(), "chart").setActive(true);
        break;
      case PropOp::StopOff:
        requireEntry(stops, prop.index, typeName(), "stops").setActive(false);
        break;
      case PropOp::StopDestroy:
        w.destroy(requireEntry(stops, prop.index, typeName(), "stops"));
        break;
    }
  }
  GameObject& actor = requireEntry(anima, 0, typeName(), "anima");
  if (row->placeActor) {
    actor.setLocalPosition(row->position);
    actor.setLocalEulerAngles({0, row->yaw, 0});
  }
  actor.setActive(true);
  requireField(man, typeName(), "man").setActive(false);
  requireComponent<Animation>(actor, "Animation", {.field = "GameWin.anima[0]", .bracketed = true}).play();
}

// FadeProcess is kept in GameManager, and once it is set the levels keep their end values. After
// fadeOut() and fadeIn() tranparancy is then about 1 and tranparancy1 about 0, so a following
// fadeOut1() turns black in its first step, after 0.15 s, instead of taking ten.
void GameWin::resetFadesOnce() {
  GameManager& gm = GameManager::Instance();
  if (gm.FadeProcess) return;
  gm.FadeProcess = true;
  tranparancy = 0;
  tranparancy1 = 1;
}

// Mirrors fadeOut(), with tranparancy1 going from 1 down to 0. The image is still active at the
// end; waiting() switches it off a tenth of a second later.
Sequence GameWin::fadeIn() {
  co_await seconds(kFadeStep);
  tranparancy1 -= kFadeDelta;
  if (setFade(tranparancy1) > 0) {
    startSequence(fadeIn());
    co_return;
  }
  resetFadesOnce();
  callLater("waiting", 0.1);
}

// Decides by level and stage what follows the cut-scene. At level 7, count 1 leads to per() and
// count 2 to the win; at level 8, counts 1 and 2 lead to per() and count 3 to the win. Any other
// combination from level 7 up schedules nothing.
void GameWin::waiting() {
  GameManager& gm = GameManager::Instance();
  requireField(fadeImg, typeName(), "fadeImg").setActive(false);
  const int n = gm.i_CurrentLevel;
  if (n >= 1 && n <= 6) {
    callLater("wait", 3);
  } else if (n == 7) {
    if (gm.count == 1)
      callLater("per", 3);
    else if (gm.count == 2)
      callLater("wait", 3);
  } else if (n == 8) {
    if (gm.count == 1 || gm.count == 2)
      callLater("per", 3);
    else if (gm.count == 3)
      callLater("wait", 3);
  }
}

void GameWin::per() {
  startSequence(fadeOut1());
}

// Steps like fadeOut(), but has to switch the image on again, as waiting() turned it off. At full
// black it changes the stage instead of setting up a cut-scene.
Sequence GameWin::fadeOut1() {
  requireField(fadeImg, typeName(), "fadeImg").setActive(true);
  co_await seconds(kFadeStep);
  tranparancy += kFadeDelta;
  if (setFade(tranparancy) < 1) {
    startSequence(fadeOut1());
    co_return;
  }
  co_await seconds(kHoldBlack);
  // The height goes back before nextStage() clears the kinematic state; the other way round, a
  // body at height 100 would be free to fall.
  setLocalHeight(requireObject(world(), kTruck), -0.85f);  // back onto the road
  nextStage();
  startSequence(fadeIn1());
}

// Moves level 7 from stage 1 to 2, and level 8 from 1 to 2 and from 2 to 3, while the screen is
// black. stopRow() and waiting() read the new count at the next stop, so a level 8 stop with count
// 3 ends in the win.
void GameWin::nextStage() {
  GameManager& gm = GameManager::Instance();
  // The cut-scene collapsed the controls of the set in use before this stage moves it on.
  const bool firstSet = gm.i == 1;
  auto on = [](ObjectRef& level, const char* field) {
    requireField(level, "GameManager", field).setActive(true);
  };
  auto off = [](ObjectRef& level, const char* field) {
    requireField(level, "GameManager", field).setActive(false);
  };
  const int n = gm.i_CurrentLevel;
  if (n == 7 && gm.count == 1) {
    gm.count = 2;
    requireEntry(chart, 0, typeName(), "chart").setActive(false);
    requireEntry(anima, 0, typeName(), "anima").setActive(false);
    off(gm.go_Level4, "go_Level4");
    on(gm.go_Level2, "go_Level2");
    requireField(man, typeName(), "man").setActive(true);
    requireEntry(stops, 1, typeName(), "stops").setActive(true);
    requireEntry(stops, 20, typeName(), "stops").setActive(true);
    requireComponent<RigidBody>(object(), "rigid body").setKinematic(false);
  } else if (n == 8 && gm.count == 1) {
    // Level 8 moves the player's stage on with each delivery, and the guide arrow follows it.
    gm.count = 2;
    gm.i = 2;
    requireField(man, typeName(), "man").setActive(true);
    on(gm.go_Level3, "go_Level3");
    requireEntry(stops, 3, typeName(), "stops").setActive(true);
    requireEntry(stops, 2, typeName(), "stops").setActive(true);
    requireEntry(chart, 0, typeName(), "chart").setActive(false);
    requireEntry(anima, 0, typeName(), "anima").setActive(false);
    requireComponent<RigidBody>(object(), "rigid body").setKinematic(false);
    tranparancy = 0;
    tranparancy1 = 1;
  } else if (n == 8 && gm.count == 2) {
    gm.count = 3;
    gm.i = 3;
    requireField(man, typeName(), "man").setActive(true);
    off(gm.go_Level3, "go_Level3");
    on(gm.go_Level4, "go_Level4");
    requireEntry(stops, 6, typeName(), "stops").setActive(true);
    requireEntry(stops, 7, typeName(), "stops").setActive(true);
    requireEntry(chart, 1, typeName(), "chart").setActive(false);
    requireEntry(anima, 0, typeName(), "anima").setActive(false);
    requireComponent<RigidBody>(object(), "rigid body").setKinematic(false);
    // fadeIn() left tranparancy1 near 0, and with FadeProcess set resetFadesOnce() changes
    // nothing, so without this reset fadeIn1() would clear the black in a single step.
    tranparancy = 0;
    tranparancy1 = 1;
  } else {
    // With no stage to move to, returning here leaves the minimap, the controls and the pause
    // button put away.
    return;
  }
  // The cut-scene put the minimap, the pedals, the steering and the pause button away; the next
  // stage is driven, so they come back with it (without them neither a finger nor a key, which
  // works the same pedals, moves the van, and the game cannot be paused).
  requireField(map, typeName(), "map").setActive(true);
  restore(requireEntry(controls, 0, typeName(), "controls"));
  restore(requireEntry(controls, 1, typeName(), "controls"));
  if (firstSet) {
    restore(requireEntry(controls, 2, typeName(), "controls"));
    restore(requireEntry(controls, 3, typeName(), "controls"));
  } else {
    restore(requireEntry(controls, 4, typeName(), "controls"));
  }
  showPauseButton(world());
}

Sequence GameWin::fadeIn1() {
  co_await seconds(kFadeStep);
  tranparancy1 -= kFadeDelta;
  if (setFade(tranparancy1) > 0) {
    startSequence(fadeIn1());
    co_return;
  }
  resetFadesOnce();
  requireField(fadeImg, typeName(), "fadeImg").setActive(false);
}

// The delayed calls name their method as a string, so "wait", "wait2", "waiting" and "per" have to
// match the names registered here.
void GameWin::describe(TypeBuilder<GameWin>& t) {
  t.field("tranparancy", &GameWin::tranparancy)
      .field("tranparancy1", &GameWin::tranparancy1)
      .field("fadeImg", &GameWin::fadeImg)
      .field("controls", &GameWin::controls)
      .field("map", &GameWin::map)
      .field("man", &GameWin::man)
      .field("carcamer", &GameWin::carcamer)
      .field("bar", &GameWin::bar)
      .field("stops", &GameWin::stops)
      .field("check", &GameWin::check)
      .field("check1", &GameWin::check1)
      .field("check2", &GameWin::check2)
      .field("check3", &GameWin::check3)
      .field("check4", &GameWin::check4)
      .field("anima", &GameWin::anima)
      .field("chart", &GameWin::chart)
      .method("hide", &GameWin::hide)
      .method("wait", &GameWin::wait)
      .method("wait2", &GameWin::wait2)
      .method("fadeOut", &GameWin::fadeOut)
      .method("fadeIn", &GameWin::fadeIn)
      .method("fadeOut1", &GameWin::fadeOut1)
      .method("fadeIn1", &GameWin::fadeIn1)
      .method("waiting", &GameWin::waiting)
      .method("per", &GameWin::per);
}

void registerGameWinTypes(TypeRegistry& registry) {
  registry.add<GameWin>("GameWin");
}

}  // namespace mr
