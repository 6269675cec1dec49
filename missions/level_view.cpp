#include "missions/level_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "core/level_table.h"
#include "missions/course.h"
#include "platform/anim/camera.h"
#include "platform/anim/renderer.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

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
  GameObject* goal = content ? descendant(*content, name) : nullptr;
  // A course's finish counts once its gates are passed: until then the way leads to the next gate.
  return goal ? &courseTarget(*goal) : nullptr;
}

GameObject* levelVehicle(World& world, int level) {
  const levels::Level* l = levels::level(level);
  return l ? world.findIncludingInactive(l->vehicle) : nullptr;
}

// ---------------------------------------------------------------- the minimap

std::optional<MapLayer> mapLayerOf(std::string_view material) {
  if (material == "Road") return MapLayer::Road;
  if (material == "Dirt") return MapLayer::Track;
  if (material == "Water") return MapLayer::Water;
  if (material == "Quay") return MapLayer::Paved;  // bridges and the harbour's quay
  if (material == "Sand") return MapLayer::Sand;
  if (material.starts_with("Wall") || material == "Barn") return MapLayer::Building;
  return std::nullopt;
}

namespace {

void collectPieces(const GameObject& o, std::vector<MapPiece>& out) {
  if (!o.activeInHierarchy()) return;
  const auto* mesh = o.getComponent<MeshRenderer>();
  if (mesh && mesh->enabled() && mesh->shape == PrimitiveShape::Box && mesh->unknownShape.empty() &&
      mesh->materialCount() > 0) {
    if (const auto layer = mapLayerOf(mesh->materialsView().front().name)) {
      // The box's own axes as the ground sees them from above.
      const Vec3 c = o.position();
      const Vec3 across = o.transformPoint({0.5f, 0, 0}) - c, along = o.transformPoint({0, 0, 0.5f}) - c;
      MapPiece p;
      p.layer = *layer;
      p.centre = {c.x, c.z};
      p.size = {2 * std::hypot(across.x, across.z), 2 * std::hypot(along.x, along.z)};
      p.angle = std::atan2(across.z, across.x) * 180.0f / 3.14159265f;
      if (p.size.x > 0.01f && p.size.y > 0.01f) out.push_back(p);
    }
  }
  for (const ObjectRef& ref : o.children())
    if (const GameObject* child = ref.get()) collectPieces(*child, out);
}

// The plan's colours, by layer: a light road on the map's green, water blue, buildings in roof red.
constexpr Color kLayerColours[] = {
    {0.85f, 0.78f, 0.56f, 1},  // sand
    {0.30f, 0.56f, 0.84f, 1},  // water
    {0.75f, 0.76f, 0.78f, 1},  // quays and bridges
    {0.79f, 0.44f, 0.31f, 1},  // buildings
    {0.78f, 0.62f, 0.40f, 1},  // tracks
    {0.93f, 0.89f, 0.80f, 1},  // roads
};
constexpr Color kRoadEdgeColour{0.22f, 0.27f, 0.21f, 1};
constexpr float kRoadEdge = 1.2f;  // pixels each side

}  // namespace

std::vector<MapPiece> mapPieces(const GameObject& ground) {
  std::vector<MapPiece> out;
  collectPieces(ground, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const MapPiece& a, const MapPiece& b) { return a.layer < b.layer; });
  return out;
}

Vec2 Minimap::halfSize() const {
  const auto* rect = object().getComponent<AnchoredRect>();
  const Vec2 size = rect ? rect->size : Vec2{200, 200};
  return {std::max(size.x / 2 - border, 1.0f), std::max(size.y / 2 - border, 1.0f)};
}

Vec2 Minimap::followReach() const {
  const Vec2 half = halfSize();
  return {std::max(half.x - followMargin, 1.0f), std::max(half.y - followMargin, 1.0f)};
}

void Minimap::chooseFrame(const Vec3& from, const Vec3& to) {
  stageX_ = (from.x + to.x) / 2;
  stageZ_ = (from.z + to.z) / 2;
  const Vec2 reach = followReach();
  // Both ends a little inside the part of the frame the vehicle's icon keeps to, so the frame
  // stays put until the vehicle drives away from the two; never narrower than the minimum span.
  const float spanX = std::max(std::abs(to.x - from.x) * 1.25f, minimumSpan);
  const float spanZ = std::max(std::abs(to.z - from.z) * 1.25f, minimumSpan);
  pixelsPerMetre_ = std::min(2 * reach.x / spanX, 2 * reach.y / spanZ);
  framed_ = true;
  // Read again at each new frame: a stage may have switched a part of the ground on or off.
  pieces_.clear();
  if (const GameObject* g = ground.get()) pieces_ = mapPieces(*g);
}

bool Minimap::follow(const Vec3& vehicle) {
  // The stage's frame, moved only as far as keeps the vehicle `followMargin` pixels inside it: it
  // scrolls along while the vehicle drives off it, and comes back as the vehicle returns.
  const Vec2 reach = followReach();
  const float reachX = reach.x / pixelsPerMetre_, reachZ = reach.y / pixelsPerMetre_;
  const float x = std::clamp(stageX_, vehicle.x - reachX, vehicle.x + reachX);
  const float z = std::clamp(stageZ_, vehicle.z - reachZ, vehicle.z + reachZ);
  if (x == centreX_ && z == centreZ_) return false;
  centreX_ = x;
  centreZ_ = z;
  return true;
}

Vec2 Minimap::onPlan(float x, float z) const {
  return {(x - centreX_) * pixelsPerMetre_, (z - centreZ_) * pixelsPerMetre_};
}

void Minimap::drawPlan() {
  GameObject* o = plan.get();
  auto* list = o ? o->getComponent<ShapeList>() : nullptr;
  if (!list) return;
  list->shapes.clear();
  list->shapes.reserve(pieces_.size() * 2);
  const auto drawn = [&](const MapPiece& p) {
    ListedShape s;
    s.centre = onPlan(p.centre.x, p.centre.y);
    s.size = {p.size.x * pixelsPerMetre_, p.size.y * pixelsPerMetre_};
    s.angle = p.angle;
    s.color = kLayerColours[static_cast<int>(p.layer)];
    // A road or track far away would be a hairline: drawn wider, and as much longer, so that the
    // ends still meet at the junctions.
    const float least = p.layer == MapLayer::Building ? roadWidth * 0.75f : roadWidth;
    if (p.layer == MapLayer::Road || p.layer == MapLayer::Track || p.layer == MapLayer::Building) {
      const int thin = s.size.x < s.size.y ? 0 : 1;
      float& across = thin == 0 ? s.size.x : s.size.y;
      float& along = thin == 0 ? s.size.y : s.size.x;
      if (across < least) {
        along += least - across;
        across = least;
      }
    }
    return s;
  };
  const auto isWay = [](const MapPiece& p) {
    return p.layer == MapLayer::Track || p.layer == MapLayer::Road;
  };
  bool cased = false;
  for (const MapPiece& p : pieces_) {
    // Under the first road or track, a dark edge for every one of them (so that a road shows on sand
    // as on grass, and the junctions stay clean), all before the first of them is filled.
    if (isWay(p) && !cased) {
      cased = true;
      for (const MapPiece& q : pieces_) {
        if (!isWay(q)) continue;
        ListedShape edge = drawn(q);
        edge.size = {edge.size.x + 2 * kRoadEdge, edge.size.y + 2 * kRoadEdge};
        edge.color = kRoadEdgeColour;
        list->shapes.push_back(edge);
      }
    }
    list->shapes.push_back(drawn(p));
  }
}

void Minimap::showVehicle(const GameObject& vehicle) {
  GameObject* icon = player.get();
  auto* sprite = icon ? icon->getComponent<Sprite>() : nullptr;
  if (!sprite) return;
  if (!playerSprite_) playerSprite_ = sprite->sprite;
  sprite->sprite = *playerSprite_;
  for (std::size_t i = 0; i < vehicles.size() && i < vehicleSprites.size(); ++i)
    if (vehicles[i] == vehicle.name()) sprite->sprite = vehicleSprites[i];
}

Vec2 Minimap::toMap(const Vec3& world) const {
  const Vec2 half = halfSize();
  Vec2 p = onPlan(world.x, world.z);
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
    follow(at);
    drawPlan();
    showVehicle(*vehicle);
  } else if (follow(at)) {
    drawPlan();  // the same ground, laid again where the frame has moved to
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
      .field("ground", &Minimap::ground)
      .field("plan", &Minimap::plan)
      .field("vehicles", &Minimap::vehicles)
      .field("vehicleSprites", &Minimap::vehicleSprites)
      .field("roadWidth", &Minimap::roadWidth)
      .field("border", &Minimap::border)
      .field("minimumSpan", &Minimap::minimumSpan)
      .field("followMargin", &Minimap::followMargin)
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
  if (panelOnly && camera) camera->setEnabled(world().find("panel") != nullptr);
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
      .field("resultsOnly", &LevelFraming::resultsOnly)
      .field("panelOnly", &LevelFraming::panelOnly);
}

// ---------------------------------------------------------------- the enemies' panel

EnemyKind enemyKindOf(const GameObject& enemy) {
  if (enemy.getComponent<Buoyancy>()) return EnemyKind::Ship;
  if (enemy.getComponent<Motorbike>()) return EnemyKind::Motorbike;
  return EnemyKind::Car;
}

void EnemyIcon::start() {
  GameObject* panel = object().findChild("EnemyPanel");
  auto* sprite = panel ? panel->getComponent<Sprite>() : nullptr;
  GameObject* chase = object().parent();
  if (!sprite || !chase) {
    app().log().error("EnemyIcon on \"" + object().name() +
                      "\": expected a child \"EnemyPanel\" with a sprite, under the level's chase object");
    return;
  }
  for (const ObjectRef& ref : chase->children()) {
    const GameObject* o = ref.get();
    if (!o) continue;
    bool enemy = false;
    for (int k = 1; k <= 5 && !enemy; ++k) enemy = o->compareTag("enemy" + std::to_string(k));
    if (!enemy) continue;
    switch (enemyKindOf(*o)) {
      case EnemyKind::Ship:
        sprite->sprite = shipSprite;
        break;
      case EnemyKind::Motorbike:
        sprite->sprite = bikeSprite;
        break;
      case EnemyKind::Car:
        break;  // the panel's own sprite
    }
    return;
  }
}

void EnemyIcon::describe(TypeBuilder<EnemyIcon>& t) {
  t.field("shipSprite", &EnemyIcon::shipSprite).field("bikeSprite", &EnemyIcon::bikeSprite);
}

void registerLevelViewTypes(TypeRegistry& registry) {
  registry.add<Minimap>("Minimap");
  registry.add<LevelFraming>("LevelFraming");
  registry.add<EnemyIcon>("EnemyIcon");
}

}  // namespace mr
