#include "missions/level_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "core/level_table.h"
#include "platform/anim/camera.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/ui/controls.h"

namespace mr {

namespace {

GameObject* descendant(const GameObject& o, const std::string& name) {
  for (const ObjectRef& ref : o.children()) {
    GameObject* child = ref.get();
    if (!child) continue;
    if (child->name() == name) return child;
    if (GameObject* found = descendant(*child, name)) return found;
  }
  return nullptr;
}

AnchoredRect* rectOf(const ObjectRef& ref) {
  GameObject* o = ref.get();
  return o ? o->getComponent<AnchoredRect>() : nullptr;
}

// The dialogs that end a level; while one is up the result view shows the level behind it.
constexpr const char* kResultDialogs[] = {"LevelCompleteDialog", "GameCompleteDialog", "TimeOverDialog",
                                          "GameOverDialog", "LevelOverDialog"};

}  // namespace

GameObject* levelGoal(World& world, int level, int stage) {
  const char* name = levels::stageGoal(level, stage);
  GameObject* content = name ? world.findIncludingInactive("Level" + std::to_string(level)) : nullptr;
  return content ? descendant(*content, name) : nullptr;
}

GameObject* levelVehicle(World& world, int level) {
  const levels::Level* l = levels::level(level);
  return l ? world.findIncludingInactive(l->vehicle) : nullptr;
}

// ---------------------------------------------------------------- the minimap

Vec2 Minimap::halfSize() const {
  const auto* rect = object().getComponent<AnchoredRect>();
  const Vec2 size = rect ? rect->size : Vec2{200, 200};
  return {std::max(size.x / 2 - border, 1.0f), std::max(size.y / 2 - border, 1.0f)};
}

void Minimap::chooseFrame(const Vec3& from, const Vec3& to) {
  centreX_ = (from.x + to.x) / 2;
  centreZ_ = (from.z + to.z) / 2;
  const Vec2 half = halfSize();
  // Both ends a little inside the frame, which is never narrower than the minimum span.
  const float spanX = std::max(std::abs(to.x - from.x) * 1.25f, minimumSpan);
  const float spanZ = std::max(std::abs(to.z - from.z) * 1.25f, minimumSpan);
  pixelsPerMetre_ = std::min(2 * half.x / spanX, 2 * half.y / spanZ);
  framed_ = true;
}

Vec2 Minimap::toMap(const Vec3& world) const {
  const Vec2 half = halfSize();
  Vec2 p{(world.x - centreX_) * pixelsPerMetre_, (world.z - centreZ_) * pixelsPerMetre_};
  // Outside the frame: on its edge, in the same direction from the centre.
  const float over = std::max(std::abs(p.x) / half.x, std::abs(p.y) / half.y);
  if (over > 1) p = {p.x / over, p.y / over};
  return p;
}

void Minimap::update() {
  GameManager& gm = GameManager::Instance();
  const int level = gm.i_CurrentLevel;
  GameObject* vehicle = levelVehicle(world(), level);
  GameObject* goal = levelGoal(world(), level, gm.count);
  if (!vehicle || !goal) return;
  const Vec3 at = vehicle->position();
  if (!framed_ || level != level_ || gm.count != stage_ || goal_.get() != goal) {
    level_ = level;
    stage_ = gm.count;
    goal_ = goal->ref();
    chooseFrame(at, goal->position());
  }
  const Vec2 me = toMap(at);
  if (AnchoredRect* r = rectOf(player)) r->anchoredPosition = me;
  if (AnchoredRect* r = rectOf(heading)) {
    Vec3 f = vehicle->forward();
    const float flat = std::hypot(f.x, f.z);
    if (flat > 1e-4f)
      r->anchoredPosition = {me.x + f.x / flat * headingLead, me.y + f.z / flat * headingLead};
  }
  if (level < 1 || static_cast<std::size_t>(level) > icons.size()) return;
  if (GameObject* icon = icons[static_cast<std::size_t>(level - 1)].get()) {
    // Levels 1 to 10 have their icon switched on by the level start; the bonus levels here.
    if (level > levels::kStoryCount && !icon->activeSelf() && gm.b_IsTimeEnable) icon->setActive(true);
    if (auto* r = icon->getComponent<AnchoredRect>()) r->anchoredPosition = toMap(goal->position());
  }
}

void Minimap::describe(TypeBuilder<Minimap>& t) {
  t.field("player", &Minimap::player)
      .field("heading", &Minimap::heading)
      .field("icons", &Minimap::icons)
      .field("border", &Minimap::border)
      .field("minimumSpan", &Minimap::minimumSpan)
      .field("headingLead", &Minimap::headingLead);
}

// ---------------------------------------------------------------- cameras on the level

namespace {
// The result dialogs wait off screen, 2000 to the right, and slide in over a second.
bool resultDialogUp(World& world, const char* name) {
  const GameObject* dialog = world.find(name);
  return dialog && std::abs(dialog->localPosition().x) < 1000;
}
}  // namespace

bool LevelFraming::resultUp() const {
  for (const char* name : kResultDialogs)
    if (resultDialogUp(world(), name)) return true;
  return false;
}

void LevelFraming::update() {
  auto* camera = object().getComponent<Camera>();
  if (resultsOnly && camera) camera->setEnabled(resultUp());
  if (camera && !camera->isOn()) return;
  GameManager& gm = GameManager::Instance();
  GameObject* vehicle = levelVehicle(world(), gm.i_CurrentLevel);
  if (!vehicle) return;
  Vec3 at = vehicle->position();
  Vec3 f = vehicle->forward();
  // Behind a won level's dialog the goal is shown, seen from the side the vehicle ended on.
  GameObject* goal = levelGoal(world(), gm.i_CurrentLevel, gm.count);
  if (resultsOnly && goal &&
      (resultDialogUp(world(), "LevelCompleteDialog") || resultDialogUp(world(), "GameCompleteDialog"))) {
    const Vec3 g = goal->position();
    const Vec3 towards{g.x - at.x, 0, g.z - at.z};
    if (std::hypot(towards.x, towards.z) > 3) f = towards;
    at = g;
  }
  f.y = 0;
  const float flat = std::hypot(f.x, f.z);
  f = flat > 1e-4f ? Vec3{f.x / flat, 0, f.z / flat} : Vec3{0, 0, 1};
  const Vec3 right{f.z, 0, -f.x};
  const Vec3 eye{at.x - f.x * distance + right.x * side, at.y + height,
                 at.z - f.z * distance + right.z * side};
  object().setPosition(eye);
  // Turned left by `turn`, so what it looks at stands right of the middle of the view.
  const float a = -turn * 3.14159265f / 180.0f;
  const Vec3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
  object().lookAt(
      {eye.x + d.x * std::cos(a) + d.z * std::sin(a), at.y, eye.z - d.x * std::sin(a) + d.z * std::cos(a)});
}

void LevelFraming::describe(TypeBuilder<LevelFraming>& t) {
  t.field("distance", &LevelFraming::distance)
      .field("height", &LevelFraming::height)
      .field("side", &LevelFraming::side)
      .field("turn", &LevelFraming::turn)
      .field("resultsOnly", &LevelFraming::resultsOnly);
}

void registerLevelViewTypes(TypeRegistry& registry) {
  registry.add<Minimap>("Minimap");
  registry.add<LevelFraming>("LevelFraming");
}

}  // namespace mr
