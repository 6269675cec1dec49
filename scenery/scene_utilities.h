#pragma once
// Scene preparation when a scene starts: imported scenery made solid and still, and the children of
// an object put in the order of their names.
#include <string>
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

// Walks the hierarchy under `XXX`: every drawn object without a collider gets a mesh collider,
// animators and animations are removed, and the number of objects visited is logged.
class mesher : public Component {
 public:
  ObjectRef XXX;
  int count_objects = 0;

  void start() override { MESH_FOR_ALL(); }
  void MESH_FOR_ALL();
  // Depth first, parents before children: the first object named `name` (which is left as it is),
  // preparing every object visited before it; null when there is none.
  GameObject* FindTransform(GameObject* parent, const std::string& name);
  // Prepares one object.
  void checker(GameObject& t);
  static void describe(TypeBuilder<mesher>& t);
};

// Moves the children of `fromThis` under the object named `NameOfParent`, in ascending order of
// the codes of their names' first three characters; names with equal first three characters keep
// their order, and a name with a character outside min_ACCII..max_ACCII - 1 among its first three
// (or shorter than three) is never moved. The names are read 0.5 s after the start, the children
// moved 5 s after it.
class SortMyWayOrn : public Component {
 public:
  int total_length = 0;
  std::string NameOfParent = "RANDOMT";
  ObjectRef fromThis;
  std::vector<std::string> array1;  // child names, by child position
  std::vector<int> array2;          // codes of name characters 0, 1 and 2 (-1: no such character)
  std::vector<int> array3;
  std::vector<int> array4;
  std::vector<ObjectRef> gameOBJS;  // the children, by child position
  int min_ACCII = 60;
  int max_ACCII = 125;

  void start() override;
  // Reads the names of the children of `fromThis`.
  void sorter_alpha();
  // Moves the children read.
  void sorter_alpha_next2();
  // The positions of the children to move, in the order they are moved.
  std::vector<std::size_t> moveOrder() const;
  static void describe(TypeBuilder<SortMyWayOrn>& t);
};

void registerSceneUtilityTypes(TypeRegistry& registry);

}  // namespace mr
