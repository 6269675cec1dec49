#pragma once
// A course ridden through its gates in order. Each gate is a trigger volume drawn as an arch; it
// counts only when it is the next one and the level's own vehicle passes it, and a passed gate goes.
// The finish's goal volume stays off until the last gate is passed, so a player who cuts across the
// grass to the finish wins nothing; once it is on, the win goes through the goal volume as on every
// other level. The guide and the minimap point at the next gate.
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class Course : public Component {
 public:
  std::vector<ObjectRef> gates;  // in the order they are ridden, each with a CourseGate
  ObjectRef finish;              // the level's goal volume, switched on after the last gate
  int passed = 0;                // gates passed so far

  // Every gate up, the finish off: a course starts again each time its level does.
  void start() override;
  // Where the player is headed: the next gate, or the finish once every gate is passed.
  GameObject* next() const;
  // Gate `gate` entered by `other`: counted when it is the next gate and `other` is (part of) the
  // vehicle of the level being played.
  void enter(GameObject& gate, GameObject& other);

  static void describe(TypeBuilder<Course>& t);
};

// On each gate's trigger volume: tells the course on the gate's parent who entered.
class CourseGate : public Component {
 public:
  void onTriggerEnter(GameObject& other) override;
  static void describe(TypeBuilder<CourseGate>& t);
};

// `goal`, or the next gate of the unfinished course beside it (a Course on a sibling of `goal`
// whose finish it is).
GameObject& courseTarget(GameObject& goal);

void registerCourseTypes(TypeRegistry& registry);

}  // namespace mr
