#pragma once
// What the player sees of where to go: the minimap's icons (the vehicle with its heading and the
// current stage's goal) and the cameras that show the level in its cut-scenes and behind its result
// dialogs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class World;

// The object the player is headed for in `level` at `stage` (GameManager.count): the stage's goal
// under the level's object (while a course's gates are not all passed, its next gate), null when
// the scene has none.
GameObject* levelGoal(World& world, int level, int stage);
// The vehicle the player drives in `level`, active or not; null when the scene has none.
GameObject* levelVehicle(World& world, int level);

// What the map shows of the ground, in the order it is drawn (later on top).
enum class MapLayer { Sand, Water, Paved, Building, Track, Road };
// The layer of a ground piece drawn in `material`; none for what the map leaves out (grass,
// fences, trees, props).
std::optional<MapLayer> mapLayerOf(std::string_view material);

// A box of the ground seen from above: its centre and its size across (its own x) and along (its
// own z) in metres, x east and y north, turned anticlockwise by `angle` degrees from east.
struct MapPiece {
  MapLayer layer = MapLayer::Road;
  Vec2 centre;
  Vec2 size;
  float angle = 0;
};
// Every drawn box under `ground` (itself included) whose material the map shows, sorted by layer
// (scene order within one).
std::vector<MapPiece> mapPieces(const GameObject& ground);

// On the HUD's map, north up: the level's vehicle (`player`, with `heading` a little ahead of it in
// the direction it faces) and the current goal (the level's icon of `icons`, element n - 1) placed
// on one frame that holds both, chosen when a stage begins. Driven off that frame, the map follows
// the vehicle (its icon stays `followMargin` pixels inside the frame) and returns to the stage's
// frame as it comes back; the goal's icon, once off the frame, waits on its edge, towards where it
// is. Bonus levels show their icon here too (the level start shows
// those of levels 1 to 10). Under the icons, `plan` (a ShapeList that fills the map) shows the
// roads, tracks, water, bridges and buildings of `ground` on the same frame, so the vehicle's icon
// sits on the road it drives; a road never thinner than `roadWidth` pixels.
class Minimap : public Component {
 public:
  ObjectRef player;
  ObjectRef heading;
  std::vector<ObjectRef> icons;
  ObjectRef ground;
  ObjectRef plan;
  // The vehicle's icon shows what is driven: the sprite of `vehicleSprites` for the vehicle of the
  // same place in `vehicles`, its own sprite for any other.
  std::vector<std::string> vehicles;
  std::vector<std::string> vehicleSprites;
  float border = 20;        // pixels kept free at the map's edges
  float minimumSpan = 120;  // metres: the frame never shows less than this across
  float headingLead = 18;   // pixels from the vehicle's icon to its heading mark
  float followMargin = 10;  // pixels inside the frame (less its border) the vehicle's icon keeps
  float roadWidth = 4;      // pixels

  void update() override;
  static void describe(TypeBuilder<Minimap>& t);

  // Where a world point falls on the map (pixels from its centre, y up = north), clamped to the
  // map less its border; valid once a frame is chosen.
  Vec2 toMap(const Vec3& world) const;
  // The same without the clamp: where the plan draws a world point (pixels from the map's centre).
  Vec2 onPlan(float x, float z) const;
  bool framed() const { return framed_; }

 private:
  void chooseFrame(const Vec3& from, const Vec3& to);
  // Moves the frame's centre so that the vehicle stays inside; true when it moved.
  bool follow(const Vec3& vehicle);
  void drawPlan();
  void showVehicle(const GameObject& vehicle);
  Vec2 halfSize() const;
  Vec2 followReach() const;  // pixels from the map's centre the vehicle's icon keeps within
  int level_ = 0;
  int stage_ = 0;
  ObjectRef goal_;
  bool framed_ = false;
  float stageX_ = 0, stageZ_ = 0;    // the middle of the frame chosen for the stage
  float centreX_ = 0, centreZ_ = 0;  // the middle of the frame shown
  float pixelsPerMetre_ = 1;
  std::vector<MapPiece> pieces_;
  std::optional<std::string> playerSprite_;  // the vehicle icon's own sprite, once it is changed
};

// On a camera that shows the level: each frame it stands `distance` metres behind the level's
// vehicle (along the way the vehicle faces) and `height` metres above it, looking at it. With
// `resultsOnly` the camera is on only while a result dialog is up (over every other camera), and
// then looks at the goal of a won level (from the side the vehicle ended on), else at where the
// vehicle stopped; turned so that it stands beside the dialog, not behind it. With `panelOnly` it
// is on only while the instruction panel ("panel") is up, and shows the level's vehicle where the
// level starts.
class LevelFraming : public Component {
 public:
  float distance = 11;
  float height = 6;
  float side = 4;  // metres to the vehicle's right, so the goal beside it is in view
  float turn = 0;  // degrees the view turns left, so what it looks at stands right of the middle
  bool resultsOnly = false;
  bool panelOnly = false;

  void update() override;
  static void describe(TypeBuilder<LevelFraming>& t);

 private:
  bool resultUp() const;
};

// What a chase level's enemies drive, as the HUD shows it.
enum class EnemyKind { Car, Ship, Motorbike };
// A boat floats (it has buoyancy), a motorbike has its own physics; anything else is a car.
EnemyKind enemyKindOf(const GameObject& enemy);

// On a chase level's row of enemy health bars: its panel ("EnemyPanel", a child) shows what the
// level's enemies drive. Its own sprite is the car's; boats get `shipSprite`, motorbikes
// `bikeSprite`. The enemies are the objects tagged "enemy1" to "enemy5" under the level's chase
// object, the row's parent; the first one found says what they drive.
class EnemyIcon : public Component {
 public:
  std::string shipSprite = "hud_enemy_ship";
  std::string bikeSprite = "hud_enemy_bike";

  void start() override;
  static void describe(TypeBuilder<EnemyIcon>& t);
};

void registerLevelViewTypes(TypeRegistry& registry);

}  // namespace mr
