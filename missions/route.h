#pragma once
// Route guidance and the missions scored by where the player stops: the parking spots with their
// progress bar and stages, the guide arrow that points at the level's target, a plain look-at, the
// goal test of the levels played on foot and the finish-line effect of the bike races.
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class ClippedSprite;

// A parking spot: the player's vehicle must stand within 1 unit of this object, facing a permitted
// way, until the bar fills; then the stage's animation plays and either the next stage begins (its
// camera and spot come on) or the level is won. Every stage's spot carries its own checkDistance;
// `points` are the stage spots, so finishing a stage takes its spot (and minimap icon) away.
class checkDistance : public Component {
 public:
  float speed = 2;  // fill rate, set again when the spot starts
  ObjectRef bar;
  ObjectRef filling;  // carries the bar's ClippedSprite; its clip width is the shown fraction
  ObjectRef player;
  ObjectRef map;
  std::vector<ObjectRef> camers;    // one camera per stage
  std::vector<ObjectRef> anim;      // stage animations
  std::vector<ObjectRef> points;    // stage spots, each with its minimap icon
  std::vector<ObjectRef> controls;  // on-screen controls, 0 to 2
  float increse = 0;
  float increse2 = 0;  // only ever reset
  float zDist = 0;
  bool check1 = false;
  bool check2 = false;
  bool check3 = false;
  float y_euler = 0;  // vehicle heading minus spot heading, degrees

  void start() override;
  // The parking test.
  void update() override;
  // Stage complete: HUD away, the finished spot's icon off, the stage row.
  void hide();
  // Next stage: HUD back, the stage hand-over (camera, spot), the vehicle released.
  void unhide();
  // The win claim without freezing a body.
  void wait();
  // The win when nothing has ended the level.
  void wait1();
  void wait2();
  // The win claim that also marks the clock as run out before a time-over result shown first.
  void complete();

  static void describe(TypeBuilder<checkDistance>& t);

 private:
  ClippedSprite& fill() const;
  void setClipWidth(float width);
  void stageRow();
  void handOver();
  bool reported_ = false;
};

// On the player's vehicle: turns the level's guide pointer at the level's target while the guide
// arrow is active, the clock runs and the game is in the timed mission mode. The HUD's round guide
// icon turns with it: its arrow points where the target lies from the vehicle the guide rides on,
// straight up when the target is dead ahead, to the left when it is on the left.
class ArrowHandler : public Component {
 public:
  ObjectRef arrow;
  ObjectRef icon;  // the HUD's guide icon; may be unset

  // The icon's turn (degrees anticlockwise on the screen) for a target at `towards` from a vehicle
  // facing `forward` (world directions; only their parts along the ground count).
  static float iconTurn(const Vec3& forward, const Vec3& towards);

  void update() override;
  static void describe(TypeBuilder<ArrowHandler>& t);

 private:
  void rideOnLevelVehicle(GameObject& guide, int level);
  // Only the level's own pointer is drawn; the other one stays collapsed.
  void showOnly(GameObject& guide, GameObject& pointer);
  bool missingReported_ = false;
};

// Keeps its object pointed at `point`.
class ArrowLookAt : public Component {
 public:
  ObjectRef point;

  void update() override;
  static void describe(TypeBuilder<ArrowLookAt>& t);
};

// The goal test of the levels played on foot: the level's goal volume plays the closing cut-scene
// (levels 3 to 7) or completes the level (level 8), and switches the level's mission object off.
class characterCollider : public Component {
 public:
  void onTriggerEnter(GameObject& other) override;
  static void describe(TypeBuilder<characterCollider>& t);
};

// A race's finish line: each computer bike passing moves the effect "FXinish" to the finish point
// of the stored "levelConditions"; the player's first pass shows it.
class collider_to_create_finish_line : public Component {
 public:
  bool second = true;  // the player has not passed yet
  bool once = false;
  int rank = 0;  // bike passes

  void onTriggerEnter(GameObject& other) override;
  void fx1();
  static void describe(TypeBuilder<collider_to_create_finish_line>& t);
};

void registerRouteTypes(TypeRegistry& registry);

}  // namespace mr
