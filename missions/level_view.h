#pragma once
// What the player sees of where to go: the minimap's icons (the vehicle with its heading and the
// current stage's goal) and the cameras that show the level in its cut-scenes and behind its result
// dialogs.
#include <vector>

#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class World;

// The object the player is headed for in `level` at `stage` (GameManager.count): the stage's goal
// under the level's object, null when the scene has none.
GameObject* levelGoal(World& world, int level, int stage);
// The vehicle the player drives in `level`, active or not; null when the scene has none.
GameObject* levelVehicle(World& world, int level);

// On the HUD's map, north up: the level's vehicle (`player`, with `heading` a little ahead of it in
// the direction it faces) and the current goal (the level's icon of `icons`, element n - 1) placed
// on one frame that holds both, chosen when a stage begins; an icon that leaves the frame stays on
// its edge, towards where it is. Bonus levels show their icon here too (the level start shows
// those of levels 1 to 10).
class Minimap : public Component {
 public:
  ObjectRef player;
  ObjectRef heading;
  std::vector<ObjectRef> icons;
  float border = 20;        // pixels kept free at the map's edges
  float minimumSpan = 120;  // metres: the frame never shows less than this across
  float headingLead = 18;   // pixels from the vehicle's icon to its heading mark

  void update() override;
  static void describe(TypeBuilder<Minimap>& t);

  // Where a world point falls on the map (pixels from its centre, y up = north), clamped to the
  // map less its border; valid once a frame is chosen.
  Vec2 toMap(const Vec3& world) const;
  bool framed() const { return framed_; }

 private:
  void chooseFrame(const Vec3& from, const Vec3& to);
  Vec2 halfSize() const;
  int level_ = 0;
  int stage_ = 0;
  ObjectRef goal_;
  bool framed_ = false;
  float centreX_ = 0, centreZ_ = 0;
  float pixelsPerMetre_ = 1;
};

// On a camera that shows the level: each frame it stands `distance` metres behind the level's
// vehicle (along the way the vehicle faces) and `height` metres above it, looking at it. With
// `resultsOnly` the camera is on only while a result dialog is up (over every other camera), and
// then looks at the goal of a won level (from the side the vehicle ended on), else at where the
// vehicle stopped; turned so that it stands beside the dialog, not behind it.
class LevelFraming : public Component {
 public:
  float distance = 11;
  float height = 6;
  float side = 4;  // metres to the vehicle's right, so the goal beside it is in view
  float turn = 0;  // degrees the view turns left, so what it looks at stands right of the middle
  bool resultsOnly = false;

  void update() override;
  static void describe(TypeBuilder<LevelFraming>& t);

 private:
  bool resultUp() const;
};

void registerLevelViewTypes(TypeRegistry& registry);

}  // namespace mr
