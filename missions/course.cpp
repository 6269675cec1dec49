/*
 * Runs a course of gates and tells where the player is headed. A gate's trigger volume forwards
 * each entry to the course on its parent, which advances `passed` only for the expected gate and
 * the player's vehicle, and switches the finish on after the last one. `passed` is both the count
 * and the index of the next gate, so courseTarget follows the course just by reading it.
 */
#include "missions/course.h"

#include "core/game_manager.h"
#include "missions/level_view.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"

namespace mr {

void Course::start() {
  passed = 0;
  for (const ObjectRef& ref : gates)
    if (GameObject* gate = ref.get()) gate->setActive(true);
  if (GameObject* goal = finish.get()) goal->setActive(false);
}

// With three gates, passed 2 gives gates[2], while 3 lies past the end and gives the finish.
GameObject* Course::next() const {
  if (passed >= 0 && static_cast<std::size_t>(passed) < gates.size())
    return gates[static_cast<std::size_t>(passed)].get();
  return finish.get();
}

void Course::enter(GameObject& gate, GameObject& other) {
  if (passed < 0 || static_cast<std::size_t>(passed) >= gates.size()) return;
  // A second collider of the same vehicle is turned away here, as `passed` already names the
  // following gate.
  if (gates[static_cast<std::size_t>(passed)].get() != &gate) return;
  // The trail's other riders and the level's traffic pass the gates too; only the player counts.
  const GameObject* vehicle = levelVehicle(world(), GameManager::Instance().i_CurrentLevel);
  if (!vehicle || (&other != vehicle && !other.isChildOf(*vehicle))) return;
  gate.setActive(false);
  ++passed;
  if (static_cast<std::size_t>(passed) == gates.size())
    if (GameObject* goal = finish.get()) goal->setActive(true);
}

void Course::describe(TypeBuilder<Course>& t) {
  t.field("gates", &Course::gates).field("finish", &Course::finish).field("passed", &Course::passed);
}

void CourseGate::onTriggerEnter(GameObject& other) {
  GameObject* holder = object().parent();
  if (Course* course = holder ? holder->getComponent<Course>() : nullptr) course->enter(object(), other);
}

void CourseGate::describe(TypeBuilder<CourseGate>&) {}

GameObject& courseTarget(GameObject& goal) {
  GameObject* holder = goal.parent();
  if (!holder) return goal;
  for (const ObjectRef& ref : holder->children()) {
    const GameObject* sibling = ref.get();
    const Course* course = sibling ? sibling->getComponent<Course>() : nullptr;
    if (course && course->finish.get() == &goal) {
      GameObject* next = course->next();
      // next() is null when that object is gone, and the goal itself then serves.
      return next ? *next : goal;
    }
  }
  return goal;
}

void registerCourseTypes(TypeRegistry& registry) {
  registry.add<Course>("Course");
  registry.add<CourseGate>("CourseGate");
}

}  // namespace mr
