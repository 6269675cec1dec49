#include "missions/route.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/level_table.h"
#include "missions/course.h"
#include "missions/mission_steps.h"
#include "platform/anim/animation.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

constexpr const char* kGoalTag = "MissionCollider";
constexpr float kSpotRadius = 1;   // the vehicle counts as on the spot this close
constexpr float kLeaveRadius = 5;  // from here on the bar hides and the progress starts again

// The HUD objects a stage hides and the next stage shows again.
void setHudShown(World& world, bool shown) {
  setDrawn(requireObject(world, "TimerText"), shown);
  setDrawn(requireObject(world, "TimerBg"), shown);
  GameObject& pause = requireObject(world, "PauseBtn");
  setDrawn(pause, shown);
  setButtonEnabled(pause, shown);
  GameObject& refresh = requireObject(world, "refresh");
  setDrawn(refresh, shown);
  setButtonEnabled(refresh, shown);
}

// ---- parking stages ----

// The spot whose minimap icon goes when its stage is complete, by level and stage; -1: none.
int finishedSpot(int level, int count) {
  switch (level) {
    case 4:
      return count == 1 ? 0 : -1;
    case 5:
      return count == 1 ? 2 : -1;
    case 6:
      return count == 1 ? 4 : -1;
    case 7:
    case 8:
    case 9:
      return count == 1 ? 2 : count == 2 ? 3 : -1;
    case 10:
      return count == 1 ? 0 : -1;
    default:
      return -1;
  }
}

enum class Then { Wait, Unhide };

struct StageRow {
  int level;
  int count;  // 0: any stage
  bool checkDistance::*flag;
  int anim;     // the stage animation played
  bool show;    // activated before it plays
  float bonus;  // seconds added to the clock
  Then then;
  double delay;
};

constexpr StageRow kStages[] = {
    {1, 0, &checkDistance::check1, 0, false, 4, Then::Wait, 2},
    {2, 0, &checkDistance::check1, 1, true, 4, Then::Wait, 2},
    {3, 0, &checkDistance::check1, 2, false, 4, Then::Wait, 3},
    {4, 1, &checkDistance::check1, 3, false, 5, Then::Unhide, 3.5},
    {4, 2, &checkDistance::check2, 4, true, 5, Then::Wait, 1.5},
    {5, 1, &checkDistance::check1, 5, false, 3, Then::Unhide, 1.5},
    {5, 2, &checkDistance::check2, 6, false, 3, Then::Wait, 0.75},
    {6, 1, &checkDistance::check1, 7, true, 3, Then::Unhide, 2},
    {6, 2, &checkDistance::check2, 8, true, 3, Then::Wait, 1},
    {7, 1, &checkDistance::check1, 5, false, 3, Then::Unhide, 1.5},
    {7, 2, &checkDistance::check2, 6, false, 3, Then::Unhide, 1},
    {7, 3, &checkDistance::check3, 7, false, 3, Then::Wait, 1},
    {8, 1, &checkDistance::check1, 5, true, 3, Then::Unhide, 2},
    {8, 2, &checkDistance::check2, 6, true, 3, Then::Unhide, 2},
    {8, 3, &checkDistance::check3, 7, true, 3, Then::Wait, 1.5},
    {9, 1, &checkDistance::check1, 5, false, 5, Then::Unhide, 3},
    {9, 2, &checkDistance::check2, 6, false, 5, Then::Unhide, 3},
    {9, 3, &checkDistance::check3, 7, false, 3, Then::Wait, 1.5},
    {10, 1, &checkDistance::check1, 1, true, 4, Then::Unhide, 2},
    {10, 2, &checkDistance::check2, 2, true, 5, Then::Wait, 0.75},
};

const StageRow* stageRowFor(int level, int count) {
  for (const StageRow& r : kStages)
    if (r.level == level && (r.count == 0 || r.count == count)) return &r;
  return nullptr;
}

// The hand-over to the next stage: entries of `camers`, `points` and `anim` switched on and off.
struct HandOver {
  int newCount;
  int animOffFirst;  // -1: none
  int cameraOn;
  int spotOn;
  int cameraOff;
  int animOff;  // -1: none
};

bool handOverFor(int level, int count, HandOver& out) {
  switch (level) {
    case 4:
      out = {2, -1, 1, 1, 0, -1};
      return true;
    case 5:
      out = {2, -1, 3, 3, 2, -1};
      return true;
    case 6:
      out = {2, 7, 5, 5, 4, -1};
      return true;
    case 7:
    case 9:
      out = count == 1 ? HandOver{2, -1, 3, 3, 2, -1} : HandOver{3, -1, 4, 4, 3, -1};
      return true;
    case 8:
      out = count == 1 ? HandOver{2, -1, 3, 3, 2, 5} : HandOver{3, -1, 4, 4, 3, 6};
      return true;
    case 10:
      out = {2, 1, 1, 1, 0, -1};
      return true;
    default:
      return false;
  }
}

// ---- guide arrow ----

struct Guide {
  const char* pointer;
  const char* target;
};

// The pointer and its target in `level`; false where the level has no guide.
bool guideFor(int level, int controlSet, Guide& out) {
  static constexpr const char* kLevelTargets[] = {"Collider1", "Collider2", "Level3", "Level4",
                                                  "Level5",    "Level6",    "Level7"};
  if (level >= 1 && level <= 7) {
    out = {"1", kLevelTargets[level - 1]};
    return true;
  }
  switch (level) {
    case 8:
      out = {"1", controlSet == 1 ? "Level8" : controlSet == 2 ? "Collider81" : "Collider82"};
      return true;
    case 9:
      out = {"Arrow", "Collider13"};
      return true;
    case 10:
      out = {"Arrow", "Collider17"};
      return true;
    // The bonus levels point at their own goals.
    case 11:
      out = {"1", "wining6"};
      return true;
    case 12:
      out = {"1", "wining7"};
      return true;
    case 13:
      out = {"1", "FarmerDelivery"};
      return true;
    case 14:
      out = {"1", "JetSkiParkExit"};
      return true;
    case 15:
      out = {"1", "TrailFinish"};
      return true;
    default:
      return false;
  }
}

// Where the guide rides over the vehicle, in the vehicle's own axes.
constexpr Vec3 kGuideOverVehicle{0, 2.6f, 0.6f};
constexpr float kGuideLean = 50;  // degrees, pointing straight away from the camera
constexpr float kDegrees = 3.14159265f / 180.0f;

GameObject& levelObject(int level) {
  static const ObjectRef none;  // a level number with no field reads as an empty one
  const ObjectRef* field = GameManager::Instance().level(level);
  return requireField(field ? *field : none, "GameManager", "go_Level" + std::to_string(level));
}

}  // namespace

// ---------------------------------------------------------------- checkDistance

void checkDistance::start() {
  speed = 2;
  check1 = check2 = check3 = false;
}

ClippedSprite& checkDistance::fill() const {
  GameObject& o = requireField(filling, typeName(), "filling");
  return requireComponent<ClippedSprite>(o, "ClippedSprite", {.field = "checkDistance.filling"});
}

void checkDistance::setClipWidth(float width) {
  fill().clipRect = {0, 0, width, 1};
}

void checkDistance::update() {
  GameManager& gm = GameManager::Instance();
  // A spot without its vehicle, bar or fill is a scene fault: said once, not every frame.
  GameObject* vehicle = player.get();
  GameObject* barObject = bar.get();
  GameObject* fillObject = filling.get();
  if (!vehicle || !barObject || !fillObject || !fillObject->getComponent<ClippedSprite>()) {
    reportOnce(*this, reported_,
               !vehicle     ? "field \"player\" refers to no object; the spot does nothing"
               : !barObject ? "field \"bar\" refers to no object; the spot does nothing"
                            : "field \"filling\" has no ClippedSprite; the spot does nothing");
    return;
  }
  reported_ = false;
  GameObject& car = *vehicle;
  GameObject& progress = *barObject;
  zDist = distance(car.position(), object().position());
  // Both headings as reported, 0 to 360, so the difference runs from -360 to 360.
  y_euler = car.eulerAngles().y - object().eulerAngles().y;

  if (zDist >= kLeaveRadius) {
    gm.gamewin = false;
    progress.setActive(false);
    increse = 0;
  }
  if (zDist < -kSpotRadius || zDist > kSpotRadius) return;

  gm.gamewin = true;
  progress.setActive(true);
  const float step = speed * static_cast<float>(app().time().frameTime());
  if (increse < 0.5f) {
    increse += step;
    setClipWidth(increse);
  }
  if (y_euler >= 0 && y_euler <= 360) {
    gm.gamewin = true;
    progress.setActive(true);
    increse += step;
    setClipWidth(increse * 0.5f);
  } else {
    gm.gamewin = false;
    progress.setActive(false);
  }

  if (progress.activeSelf()) {
    if (fill().clipRect.width >= 1) {
      gm.gamewin = true;
      requireComponent<RigidBody>(car, "rigid body").setKinematic(true);
      hide();
    }
  } else {
    progress.setActive(false);
    increse = 0;
    increse2 = 0;
  }
}

void checkDistance::hide() {
  GameManager& gm = GameManager::Instance();
  collapseResultButtons();
  const int spot = finishedSpot(gm.i_CurrentLevel, gm.count);
  if (spot >= 0) requireEntry(points, spot, typeName(), "points").setActive(false);
  requireField(bar, typeName(), "bar").setActive(false);
  requireField(map, typeName(), "map").setActive(false);
  for (int k = 0; k < 3; ++k) collapse(requireEntry(controls, k, typeName(), "controls"));
  setHudShown(world(), false);
  hidePlayButtons();
  stageRow();
}

void checkDistance::stageRow() {
  GameManager& gm = GameManager::Instance();
  const StageRow* row = stageRowFor(gm.i_CurrentLevel, gm.count);
  if (!row || this->*row->flag) return;
  this->*row->flag = true;
  GameObject& actor = requireEntry(anim, row->anim, typeName(), "anim");
  if (row->show) actor.setActive(true);
  const std::string field = "checkDistance.anim[" + std::to_string(row->anim) + "]";
  requireComponent<Animation>(actor, "Animation", {.field = field}).play();
  gm.f_Seconds += row->bonus;
  callLater(row->then == Then::Wait ? "wait" : "unhide", row->delay);
}

void checkDistance::unhide() {
  GameController& controller = startedController();
  requireField(controller.WatchVideoBtn, controller.typeName(), "WatchVideoBtn")
      .setLocalScale({1.5f, 1.7f, 1});
  requireField(controller.DRV_Main, controller.typeName(), "DRV_Main").setLocalScale(Vec3::one());
  handOver();
  requireField(map, typeName(), "map").setActive(true);
  for (int k = 0; k < 3; ++k) restore(requireEntry(controls, k, typeName(), "controls"));
  setHudShown(world(), true);
  controller.showPlayButtons();
  requireComponent<RigidBody>(requireField(player, typeName(), "player"), "rigid body").setKinematic(false);
}

void checkDistance::handOver() {
  GameManager& gm = GameManager::Instance();
  HandOver h;
  if (!handOverFor(gm.i_CurrentLevel, gm.count, h)) return;
  gm.count = h.newCount;
  if (h.animOffFirst >= 0) requireEntry(anim, h.animOffFirst, typeName(), "anim").setActive(false);
  requireEntry(camers, h.cameraOn, typeName(), "camers").setActive(true);
  requireEntry(points, h.spotOn, typeName(), "points").setActive(true);
  requireEntry(camers, h.cameraOff, typeName(), "camers").setActive(false);
  if (h.animOff >= 0) requireEntry(anim, h.animOff, typeName(), "anim").setActive(false);
}

void checkDistance::wait() {
  claimWin(*this, nullptr);
}

void checkDistance::wait1() {
  GameManager& gm = GameManager::Instance();
  if (gm.gameover || gm.time || gm.pause) return;
  gm.gamewin = true;
  requestResult(*this, MissionResult::LevelComplete);
}

void checkDistance::wait2() {
  wait1();
}

void checkDistance::complete() {
  GameManager& gm = GameManager::Instance();
  if (gm.gameover || gm.time || gm.pause) {
    if (gm.check1 == 1) {
      gm.time = true;
      requestResult(*this, MissionResult::TimeOver);
      return;
    }
    gm.check1 = 2;
  }
  gm.gamewin = true;
  requestResult(*this, MissionResult::LevelComplete);
}

void checkDistance::describe(TypeBuilder<checkDistance>& t) {
  t.field("speed", &checkDistance::speed)
      .field("bar", &checkDistance::bar)
      .field("filling", &checkDistance::filling)
      .field("player", &checkDistance::player)
      .field("map", &checkDistance::map)
      .field("camers", &checkDistance::camers)
      .field("anim", &checkDistance::anim)
      .field("points", &checkDistance::points)
      .field("controls", &checkDistance::controls)
      .field("increse", &checkDistance::increse)
      .field("increse2", &checkDistance::increse2)
      .field("zDist", &checkDistance::zDist)
      .field("check1", &checkDistance::check1)
      .field("check2", &checkDistance::check2)
      .field("check3", &checkDistance::check3)
      .field("y_euler", &checkDistance::y_euler)
      .method("hide", &checkDistance::hide)
      .method("unhide", &checkDistance::unhide)
      .method("wait", &checkDistance::wait)
      .method("wait1", &checkDistance::wait1)
      .method("wait2", &checkDistance::wait2)
      .method("complete", &checkDistance::complete);
}

// ---------------------------------------------------------------- guide arrows

// The guide rides over whatever the player drives in the level (the bike, the ship, the tricycle).
void ArrowHandler::rideOnLevelVehicle(GameObject& guide, int level) {
  const levels::Level* l = levels::level(level);
  if (!l) return;
  GameObject* vehicle = world().findIncludingInactive(l->vehicle);
  if (!vehicle || guide.parent() == vehicle) return;
  guide.setParent(vehicle, false);
  // Each vehicle's chase camera sits at its own height and distance: the guide rides a little
  // under the camera's eye, and over the ship (seen from far behind) twice the size.
  const std::string_view name = l->vehicle;
  if (name == "PlayerBike") {
    guide.setLocalPosition({0, 2.1f, 0.3f});
  } else if (name == "Ship") {
    guide.setLocalPosition({0, 3.8f, 0});
    guide.setLocalScale({2, 2, 2});
  } else {
    guide.setLocalPosition(kGuideOverVehicle);
  }
}

void ArrowHandler::update() {
  GameManager& gm = GameManager::Instance();
  if (gm.i_GameMode != 1 || !gm.b_IsTimeEnable) return;
  GameObject* guide = arrow.get();
  if (!guide) return;
  rideOnLevelVehicle(*guide, gm.i_CurrentLevel);
  if (!guide->activeInHierarchy()) return;
  Guide g;
  if (!guideFor(gm.i_CurrentLevel, gm.i, g)) return;
  GameObject* pointer = world().find(g.pointer);
  GameObject* target = world().find(g.target);
  // A course's finish is off until its gates are passed: the guide points at the next gate.
  if (!target)
    if (GameObject* finish = world().findIncludingInactive(g.target)) {
      target = &courseTarget(*finish);
      if (!target->activeInHierarchy()) target = nullptr;
    }
  if (!pointer || !target) {
    reportOnce(*this, missingReported_,
               std::string("no active object named \"") + (pointer ? g.target : g.pointer) +
                   "\" to turn the guide with; skipped");
    return;
  }
  missingReported_ = false;
  showOnly(*guide, *pointer);
  pointer->lookAt(target->position());
  const GameObject& vehicle = guide->parent() ? *guide->parent() : *guide;
  const float turn = iconTurn(vehicle.forward(), target->position() - vehicle.position());
  // The chase camera looks at the arrow from behind and hardly above: an arrow pointing straight
  // away would show only its edge, so its shape leans its nose up (pointing back, down) to show the
  // camera its top, by as much as it points away; across the view it lies flat.
  if (GameObject* shape = pointer->childCount() ? pointer->child(0) : nullptr)
    shape->setLocalEulerAngles({-kGuideLean * std::cos(turn * kDegrees), 0, 0});
  if (GameObject* shown = icon.get()) shown->setLocalEulerAngles({0, 0, turn});
}

void ArrowHandler::showOnly(GameObject& guide, GameObject& pointer) {
  for (std::size_t k = 0; k < guide.childCount(); ++k) {
    GameObject& other = *guide.child(k);
    const bool hide = &other != &pointer && !pointer.isChildOf(other);
    if (hide == isCollapsed(other)) continue;
    if (hide)
      collapse(other);
    else
      restore(other);
  }
}

float ArrowHandler::iconTurn(const Vec3& forward, const Vec3& towards) {
  // Seen from above, with x to the right of a vehicle facing z: the target's bearing clockwise
  // from straight ahead, which the icon shows as a turn the other way round (anticlockwise is
  // left on the screen).
  const float ahead = forward.x * towards.x + forward.z * towards.z;
  const float right = forward.z * towards.x - forward.x * towards.z;
  if (std::fabs(ahead) < 1e-6f && std::fabs(right) < 1e-6f) return 0;
  return -std::atan2(right, ahead) / kDegrees;
}

void ArrowHandler::describe(TypeBuilder<ArrowHandler>& t) {
  t.field("arrow", &ArrowHandler::arrow).field("icon", &ArrowHandler::icon);
}

void ArrowLookAt::update() {
  if (GameObject* target = point.get()) object().lookAt(target->position());
}

void ArrowLookAt::describe(TypeBuilder<ArrowLookAt>& t) {
  t.field("point", &ArrowLookAt::point);
}

// ---------------------------------------------------------------- goals on foot

void characterCollider::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  gm.b_IsDialogOpened = false;
  if (!other.compareTag(kGoalTag)) return;
  const int level = gm.i_CurrentLevel;
  if (level < 3 || level > 8 || other.name() != "Collider" + std::to_string(level)) return;
  // The level's object goes once the controller has taken the level over.
  requestResult(*this, level == 8 ? MissionResult::LevelComplete : MissionResult::Animation);
  levelObject(level).setActive(false);
}

void characterCollider::describe(TypeBuilder<characterCollider>&) {}

// ---------------------------------------------------------------- finish line

void collider_to_create_finish_line::onTriggerEnter(GameObject& other) {
  if (other.compareTag("collider_bike")) {
    ++rank;
    if (rank >= 1) {
      once = false;
      fx1();
    }
  } else if (other.compareTag("myCar") && second) {
    second = false;
    GameObject& effect = requireObject(world(), "FXinish");
    GameObject* shown = effect.child(0);
    if (!shown) throw MissingObject("\"FXinish\" has no child to show");
    setDrawn(*shown, true);
  }
}

void collider_to_create_finish_line::fx1() {
  // Nothing in the game writes the key; an unset key places the effect at "finish0".
  const int marker = app().store().getInt("levelConditions", 0);
  GameObject& point = requireObject(world(), "finish" + std::to_string(marker));
  GameObject& effect = requireObject(world(), "FXinish");
  effect.setPosition(point.position());
  effect.setRotation(point.rotation());
}

void collider_to_create_finish_line::describe(TypeBuilder<collider_to_create_finish_line>& t) {
  t.field("second", &collider_to_create_finish_line::second)
      .field("once", &collider_to_create_finish_line::once)
      .field("rank", &collider_to_create_finish_line::rank)
      .method("fx1", &collider_to_create_finish_line::fx1);
}

void registerRouteTypes(TypeRegistry& registry) {
  registry.add<checkDistance>("checkDistance");
  registry.add<ArrowHandler>("ArrowHandler");
  registry.add<ArrowLookAt>("ArrowLookAt");
  registry.add<characterCollider>("characterCollider");
  registry.add<collider_to_create_finish_line>("collider_to_create_finish_line");
}

}  // namespace mr
